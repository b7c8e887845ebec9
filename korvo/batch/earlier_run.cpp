#include "earlier_run.h"

#include "child_log.h"
#include "ended_steps.h"
#include "file_names.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace korvo {

namespace {

namespace fs = std::filesystem;

// What the engine writes beside GA/NAME.GA: its environment, candidate list,
// objectives, status, statistics and best files. Any of them means that an
// identification has begun there.
constexpr const char* engine_suffixes[] = {".DORN", ".PHT", ".DAT", ".ERR", ".statistics.txt", ".best.txt"};

// The working folder's starts/ (the copies that several starts run in).
std::string starts_folder(const std::string& ga_path) {
    return (fs::path(ga_path).parent_path().parent_path() / "starts").string();
}

// The files of an earlier run that a fresh one would overwrite or append
// to: the engine's files and log, the exit record of the cluster scripts,
// and each measured test's best-fit table and identifiability files.
std::vector<std::string> earlier_run_files(const std::string& ga_path, const std::vector<std::string>& exps) {
    const std::string base = drop_last(ga_path, 3);
    std::vector<std::string> files;
    for (const char* suffix : engine_suffixes) files.push_back(base + suffix);
    files.push_back(engine_log_name(directory_of(ga_path), bare_name(base)));
    files.push_back(base + ".exit.txt");
    files.push_back(ended_steps_file(ga_path));
    for (const std::string& exp : exps)
        for (const char* suffix : {".best.txt", ".identifiability.txt", ".best.identifiability.txt"})
            files.push_back(exp + suffix);
    files.push_back(starts_folder(ga_path));
    std::vector<std::string> present;
    std::error_code ec;
    for (const std::string& file : files)
        if (fs::exists(file, ec)) present.push_back(file);
    return present;
}

// The first engine file of an identification that has begun, or the
// folder of its several starts ("" when none).
std::string begun_identification(const std::string& ga_path) {
    const std::string base = drop_last(ga_path, 3);
    std::error_code ec;
    for (const char* suffix : engine_suffixes)
        if (fs::exists(base + suffix, ec)) return base + suffix;
    const std::string starts = starts_folder(ga_path);
    if (fs::is_directory(starts, ec) && !fs::is_empty(starts, ec)) return starts;
    return std::string();
}

// Moves the earlier run's files into GA/NAME.archive-YYYYMMDD-HHMMSS/ (a
// suffix -2, -3, ... when that exists already); returns the folder, or ""
// after a message naming what could not be moved.
std::string archive_earlier_run(const std::string& ga_path, const std::vector<std::string>& exps) {
    const std::string base = drop_last(ga_path, 3);
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string folder = base + ".archive-" + stamp;
    std::error_code ec;
    for (int n = 2; fs::exists(folder, ec); ++n)
        folder = base + ".archive-" + stamp + "-" + std::to_string(n);
    if (!fs::create_directory(folder, ec)) {
        std::fprintf(stderr, "korvo: %s: cannot make the archive folder: %s\n", folder.c_str(),
                     ec.message().c_str());
        return std::string();
    }
    for (const std::string& file : earlier_run_files(ga_path, exps)) {
        fs::rename(file, fs::path(folder) / bare_name(file), ec);
        if (ec) {
            std::fprintf(stderr, "korvo: %s: cannot move it to %s: %s\n", file.c_str(), folder.c_str(),
                         ec.message().c_str());
            return std::string();
        }
    }
    return folder;
}

} // namespace

bool ready_for_fresh_run(const std::string& ga_path, const std::vector<std::string>& exps, bool fresh) {
    const std::string begun = begun_identification(ga_path);
    if (begun.empty()) return true;
    if (!fresh) {
        std::fprintf(stderr,
                     "korvo: %s: an identification of %s has begun in this folder already; go on with it "
                     "with --continue, or start afresh with --fresh, which first moves its files to a dated "
                     "archive folder %s.archive-YYYYMMDD-HHMMSS/\n",
                     begun.c_str(), ga_path.c_str(), drop_last(ga_path, 3).c_str());
        return false;
    }
    const std::string folder = archive_earlier_run(ga_path, exps);
    if (folder.empty()) return false;
    std::printf("The earlier run's files are kept in %s/\n", folder.c_str());
    std::fflush(stdout);
    return true;
}

// Tells how to go on after a stop request; returns the exit code 128 +
// the signal, as a shell reports a program ended by it.
int report_interruption(int signal_number, const std::string& ga_path, bool best_run, const char* step) {
    const char* name = signal_number == SIGINT    ? "SIGINT"
                       : signal_number == SIGTERM ? "SIGTERM"
                       : signal_number == SIGUSR1 ? "SIGUSR1"
                       : signal_number == SIGHUP  ? "SIGHUP"
                                                  : "a signal";
    std::fflush(stdout);
    if (best_run) {
        std::fprintf(stderr,
                     "korvo: interrupted (%s); the run of the best candidate was ended: run --best again\n",
                     name);
    } else if (step != nullptr) {
        std::fprintf(stderr,
                     "korvo: interrupted (%s) during the %s; its solver runs were ended and every step that "
                     "had ended is kept: the same command with --continue goes on with the %s\n",
                     name, step, step);
    } else if (!begun_identification(ga_path).empty()) {
        std::fprintf(stderr,
                     "korvo: interrupted (%s); the solver runs under way were ended and the engine's files "
                     "are kept: the same command with --continue goes on from the last candidate list\n",
                     name);
    } else {
        std::fprintf(stderr,
                     "korvo: interrupted (%s) before the engine's first run ended: nothing to "
                     "continue from, run the same command again\n",
                     name);
    }
    return 128 + signal_number;
}

} // namespace korvo
