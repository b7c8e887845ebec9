#include "job_folders.h"

#include "file_names.h"
#include "korvo_error.h"
#include "number_text.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

namespace korvo {

namespace fs = std::filesystem;

namespace {

// Inputs the solver reads beside its main input; they stay the same for the
// whole identification.
constexpr const char* fixed_inputs[] = {".MSH.INP", ".BMP", ".LOAD.INP", ".DISP.INP"};
constexpr const char* post_results = ".post.res";

std::string jobs_root(const FileNames& names) {
    return names.CurrentDir + "FEM/.jobs/";
}

// The solver numbers its reports "NAME.%03d.OUT.DAT" and, at its start,
// removes NAME.001.OUT.DAT, NAME.002.OUT.DAT, ... up to this number, stopping
// at the first that is missing.
constexpr int last_removed_report = 1000;

std::string report_name(const FileNames& names, int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", number);
    return names.FEMname + "." + digits + ".OUT.DAT";
}

// The number of a report file, 0 for any other file.
int report_number(const FileNames& names, const std::string& file) {
    const std::string head = names.FEMname + ".";
    const std::string tail = ".OUT.DAT";
    if (file.size() < head.size() + 3 + tail.size() || file.compare(0, head.size(), head) != 0 ||
        file.compare(file.size() - tail.size(), tail.size(), tail) != 0)
        return 0;
    const std::string digits = file.substr(head.size(), file.size() - head.size() - tail.size());
    long long number = 0;
    if (!parse_whole(digits, number) || number <= 0 || number > INT_MAX ||
        report_name(names, static_cast<int>(number)) != file)
        return 0;
    return static_cast<int>(number);
}

// Names of the regular files in a folder. Raises KorvoError naming it.
std::vector<std::string> regular_files(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code ignored;
        if (entry->is_regular_file(ignored)) files.push_back(entry->path().filename().string());
    }
    if (error) fail_file(folder, "cannot list the folder: " + error.message());
    return files;
}

bool is_fixed_input(const FileNames& names, const std::string& file) {
    for (const char* suffix : fixed_inputs)
        if (file == names.FEMname + suffix) return true;
    return false;
}

// The monitor files "NAME.<node>.TXT" and "NAME.LOAD.DISP.TXT" grow by one
// line per increment over all runs: their lines are appended, not replaced.
bool is_appended_file(const FileNames& names, const std::string& file) {
    if (file == names.FEMname + ".LOAD.DISP.TXT") return true;
    const std::string head = names.FEMname + ".";
    const std::string tail = ".TXT";
    if (file.size() <= head.size() + tail.size() || file.compare(0, head.size(), head) != 0 ||
        file.compare(file.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    for (std::size_t i = head.size(); i < file.size() - tail.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(file[i]))) return false;
    return true;
}

void append_file(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::app);
    if (!in || !out) fail_file(to, "cannot append the lines of " + from);
    out << in.rdbuf();
    out.flush();
    if (!out) fail_file(to, "cannot append the lines of " + from);
}

// The post-processing file names each result by the file's own path, so a
// run in a job folder names that folder. In FEM/ it must read as if the run
// had been made there: the quoted path is put back to the FEM/ one.
void move_post_results(const std::string& from, const std::string& to, const std::string& job_path,
                       const std::string& fem_path) {
    std::string text;
    {
        std::ifstream in(from, std::ios::binary);
        if (!in) fail_file(from, "cannot read the solver's post-processing file");
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    const std::string quoted_job = "\"" + job_path + "\"";
    const std::string quoted_fem = "\"" + fem_path + "\"";
    std::string fixed;
    fixed.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t hit; (hit = text.find(quoted_job, at)) != std::string::npos;
         at = hit + quoted_job.size())
        fixed.append(text, at, hit - at).append(quoted_fem);
    fixed.append(text, at, std::string::npos);
    {
        std::ofstream out(to, std::ios::binary | std::ios::trunc);
        out << fixed;
        out.flush();
        if (!out) fail_file(to, "cannot write the solver's post-processing file");
    }
    std::error_code ignored;
    fs::remove(from, ignored);
}

} // namespace

SolverOutputs solver_outputs(const FileNames& names) {
    return {names.FEMEndName, names.FEMOutName, names.FEMCTRname, names.FEMMonName, names.FEMLoadDisp};
}

SolverOutputs solver_outputs(const FileNames& names, const std::string& folder) {
    SolverOutputs in_fem = solver_outputs(names);
    for (std::string& path : in_fem) path = folder + bare_name(path);
    return in_fem;
}

WatchedFiles watched_files(const SolverOutputs& outputs, bool lean_run) {
    if (lean_run) return {outputs[1], outputs[2], outputs[3]};
    return WatchedFiles(outputs.begin(), outputs.end());
}

std::string job_folder(const FileNames& names, int candidate) {
    return jobs_root(names) + std::to_string(candidate) + "/";
}

void prepare_job_folder(const FileNames& names, const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) fail_file(folder, "cannot create the job folder: " + error.message());
    const std::string fem_dir = names.CurrentDir + "FEM/";
    for (const char* suffix : fixed_inputs) {
        const std::string source = fem_dir + names.FEMname + suffix;
        const std::string target = folder + names.FEMname + suffix;
        // A missing input stays missing: the solver reports it as it would in FEM/.
        if (!fs::exists(source, error)) continue;
        // Folders live from one generation to the next: a link stays while it
        // still names the input in FEM/ (an input replaced since is linked anew).
        if (fs::exists(target, error)) {
            if (fs::equivalent(source, target, error)) continue;
            fs::remove(target, error);
        }
        fs::create_hard_link(source, target, error);
        if (error) {
            error.clear();
            fs::copy_file(source, target, error);
        }
        if (error) fail_file(target, "cannot copy the solver input: " + error.message());
    }
    for (const std::string& path : solver_outputs(names, folder)) fs::remove(path, error);
}

void hand_over_monitor_files(const FileNames& names, const std::string& folder) {
    const std::string fem_dir = names.CurrentDir + "FEM/";
    std::error_code error;
    for (const std::string& file : regular_files(folder)) {
        if (!is_appended_file(names, file)) continue;
        // The run's own lines replace those of the run before, as a run in
        // FEM/ starts them afresh (the first monitored node's file and the
        // load-displacement file are scored and removed before this).
        fs::remove(fem_dir + file, error);
        append_file(folder + file, fem_dir + file);
        fs::remove(folder + file, error);
        if (error) fail_file(folder + file, "cannot remove after its lines were taken: " + error.message());
    }
}

void hand_over_job_outputs(const FileNames& names, const std::vector<std::string>& folders) {
    const std::string fem_dir = names.CurrentDir + "FEM/";
    std::vector<std::vector<std::string>> outputs;
    for (const std::string& folder : folders) {
        outputs.push_back({});
        for (const std::string& file : regular_files(folder))
            if (!is_fixed_input(names, file)) outputs.back().push_back(file);
    }

    // Numbered reports: the solver removes those of an earlier run, as far
    // as their numbering is contiguous from 001, before it writes its own.
    // Played through for the runs in order, that decides which reports FEM/
    // holds in the end and which run each comes from (-1: the one already
    // there).
    std::map<int, int> reports;
    for (const std::string& file : regular_files(fem_dir))
        if (const int number = report_number(names, file); number > 0) reports[number] = -1;
    const std::map<int, int> reports_before = reports;
    for (std::size_t run = 0; run < folders.size(); ++run) {
        for (int number = 1; number <= last_removed_report && reports.erase(number) == 1; ++number) {
        }
        for (const std::string& file : outputs[run])
            if (const int number = report_number(names, file); number > 0)
                reports[number] = static_cast<int>(run);
    }
    std::error_code error;
    for (const auto& [number, source] : reports_before) {
        const auto now = reports.find(number);
        if (now != reports.end() && now->second == -1) continue;
        const std::string gone = fem_dir + report_name(names, number);
        fs::remove(gone, error);
        if (error) fail_file(gone, "cannot remove the report of an earlier run: " + error.message());
    }

    // Every other file comes from the last run that wrote it.
    std::set<std::string> taken;
    for (std::size_t run = folders.size(); run-- > 0;) {
        for (const std::string& file : outputs[run]) {
            const int number = report_number(names, file);
            if (number > 0) {
                const auto kept = reports.find(number);
                if (kept == reports.end() || kept->second != static_cast<int>(run)) continue;
            } else if (!taken.insert(file).second) {
                continue;
            }
            const std::string from = folders[run] + file;
            const std::string to = fem_dir + file;
            // The old file goes first, so the rename replaces nothing: ext4
            // writes out a file renamed over another at once (its safeguard
            // for replace-by-rename), and with "discard" the next replacement
            // then waits for the device to trim it - a hundred waits per
            // generation while no solver runs.
            fs::remove(to, error);
            error.clear();
            if (file == names.FEMname + post_results)
                move_post_results(from, to, from, to);
            else
                fs::rename(from, to, error);
            if (error) fail_file(to, "cannot take over the solver's file " + from + ": " + error.message());
        }
    }
}

void clear_job_folders(const FileNames& names) {
    std::error_code error;
    std::vector<fs::path> doomed;
    for (fs::directory_iterator folder(jobs_root(names), error), end; !error && folder != end;
         folder.increment(error)) {
        std::error_code inner;
        if (!folder->is_directory(inner)) continue;
        for (fs::directory_iterator entry(folder->path(), inner); !inner && entry != end;
             entry.increment(inner)) {
            const std::string file = entry->path().filename().string();
            if (!(is_fixed_input(names, file) && entry->is_regular_file(inner)))
                doomed.push_back(entry->path());
        }
        if (inner) fail_file(folder->path().string() + "/", "cannot list the job folder: " + inner.message());
    }
    // No folder yet is no error: there is nothing to clear.
    for (const fs::path& path : doomed) {
        fs::remove_all(path, error);
        if (error) fail_file(path.string(), "cannot remove from the job folder: " + error.message());
    }
}

void remove_job_folders(const FileNames& names) {
    std::error_code ignored;
    fs::remove_all(jobs_root(names), ignored);
}

} // namespace korvo
