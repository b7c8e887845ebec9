#include "batch_mode.h"

#include "batch_arguments.h"
#include "batch_events.h"
#include "batch_options.h"
#include "bound_check.h"
#include "child_log.h"
#include "ended_steps.h"
#include "engine_files.h"
#include "file_names.h"
#include "flow_liquefaction.h"
#include "folder_lock.h"
#include "identification_steps.h"
#include "joint_summary.h"
#include "job_folders.h"
#include "korvo.h"
#include "korvo_error.h"
#include "number_text.h"
#include "picture_format.h"
#include "polish_run.h"
#include "posix_platform.h"
#include "range_widening.h"
#include "result_tables.h"
#include "series_batch.h"
#include "several_starts.h"
#include "volumetric_strain.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvo {

namespace {

PlotWriter plot_writer = nullptr;
EnvelopeWriter envelope_writer = nullptr;
ReportWriter report_writer = nullptr;

// The engine counts an objective up to this value as a failed evaluation.
constexpr double failure_threshold = 0.01;

// Cores this process may run on (its affinity mask, which a container or
// taskset narrows), at least 1.
int available_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? static_cast<int>(hardware) : 1;
}

} // namespace

void set_plot_writer(PlotWriter writer) {
    plot_writer = writer;
}

void set_envelope_writer(EnvelopeWriter writer) {
    envelope_writer = writer;
}

void set_report_writer(ReportWriter writer) {
    report_writer = writer;
}

bool shared_input_failure(const std::string& failure) {
    for (const char* what :
         {"Error in MSH reading", "Error in BMP reading", "Error in LOAD reading", "Error in DISP reading"})
        if (failure.find(what) != std::string::npos) return true;
    return false;
}

std::string template_paths(const std::string& text) {
    static const std::string jobs = "/.jobs/";
    std::string mapped;
    std::size_t from = 0;
    for (std::size_t at = text.find(jobs); at != std::string::npos; at = text.find(jobs, from)) {
        std::size_t end = at + jobs.size();
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end == at + jobs.size() || end >= text.size() || text[end] != '/') {
            mapped += text.substr(from, end - from);
            from = end;
            continue;
        }
        mapped += text.substr(from, at - from);
        from = end; // keeps the '/' after the number
    }
    return mapped + text.substr(from);
}

namespace {

// The command as typed, for the report's header: words with a blank or a
// quote are quoted.
std::string command_line(const std::vector<std::string>& command) {
    std::string text = "korvo";
    for (std::size_t i = 1; i < command.size(); ++i) {
        const std::string& word = command[i];
        text += ' ';
        if (word.find_first_of(" \t'\"") == std::string::npos && !word.empty())
            text += word;
        else
            text += "'" + word + "'";
    }
    return text;
}

// The same command as a run of the best candidate: without what starts or
// continues a search (--fresh, --continue, --starts K), with --best.
int run_best_for_report(const std::vector<std::string>& command) {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const std::string& word = command[i];
        if (word == "--fresh" || word == "--continue" || word.rfind("--starts=", 0) == 0) continue;
        if (word == "--starts" && i + 1 < command.size()) {
            ++i;
            continue;
        }
        words.push_back(word);
    }
    words.push_back("--best");
    std::vector<char*> best_argv;
    for (std::string& word : words) best_argv.push_back(word.data());
    best_argv.push_back(nullptr);
    std::printf("\nThe best candidate, run once more for the report:\n");
    std::fflush(stdout);
    return run_batch(static_cast<int>(words.size()), best_argv.data());
}

std::string local_time_text() {
    char stamp[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M %Z", &local);
    return stamp;
}

} // namespace

int run_batch(int argc, char** argv) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--batch") != 0) words.emplace_back(argv[i]);
    BatchArguments args;
    std::string text;
    switch (
        cli::read_batch_arguments(words, args, {plot_writer != nullptr, report_writer != nullptr}, text)) {
    case cli::Outcome::help:
        std::fputs(text.c_str(), stdout);
        return 0;
    case cli::Outcome::refused:
        std::fputs(text.c_str(), stderr);
        return 2;
    case cli::Outcome::run:
        break;
    }
    args.command.assign(argv, argv + argc);
    return run_batch(args);
}

int run_batch(const BatchArguments& args) {
    catch_stop_signals();
    // Taken before anything in the folder is read or written, and held until
    // this program ends. The folder is that of the first measured file,
    // where GA/, FEM/ and starts/ are; each start's child run locks its own
    // copy starts/<k>/.
    FolderLock folder_lock;
    std::string lock_error;
    if (!folder_lock.take(std::filesystem::absolute(args.exps.front()).parent_path().string(), lock_error)) {
        std::fprintf(stderr, "korvo: %s\n", lock_error.c_str());
        return 1;
    }

    SeriesBatchOptions series;
    series.experimental_paths = args.exps;
    series.solver_paths = args.fems;
    series.ga_path = args.ga;
    series.plot_path = args.plot;
    series.profile = args.profile;
    series.effective = args.effective;
    series.volumetric = args.volumetric;
    series.resume = args.resume;
    series.best = args.best;
    series.identifiability = args.identifiability;
    series.polish = args.polish;
    series.serve = args.serve;
    series.starts = args.starts;
    series.polish_runs = args.polish_runs;
    series.seed = args.seed;
    series.fresh = args.fresh;
    series.timeout_seconds = args.timeout;
    series.jobs = args.jobs > 0 ? args.jobs : available_cores();
    // --best runs the best record of the working folder, which several
    // starts leave there as one search does: the starts play no part.
    if (series.starts > 1 && !args.best) {
        if (!args.resume && !ready_for_fresh_run(args.ga, args.exps, args.fresh)) return 1;
        const int code = run_several_starts(series, plot_writer);
        return code == 0 && !args.report.empty() ? run_best_for_report(args.command) : code;
    }

    SteadyClock clock;
    PosixProcessLauncher launcher(true);
    BatchEvents events(clock, isatty(STDOUT_FILENO) != 0);
    KorvoOptions options;
    options.engine_seed = args.seed;
    options.solver_timeout_seconds = args.timeout;
    options.jobs = args.jobs > 0 ? args.jobs : available_cores();
    // Candidates go to solver servers; the best candidate's run writes its
    // files as before.
    options.serve = args.serve && !args.best;
    Korvo korvo(launcher, clock, events, options);
    KorvoState& s = korvo.state();
    korvo.Init();

    if (!korvo.ButtonOpenTClick(args.exps.front()) || !korvo.ButtonOpenFClick(args.fems.front()) ||
        !korvo.ButtonOpenGClick(args.ga))
        return 1;
    s.EffectiveAnalysis = args.effective;
    if (scores_volumetric(s, args.volumetric) && !carries_volumetric_strain(s)) {
        std::fprintf(stderr,
                     "korvo: %s: column %d (volumetric strain) is zero in every row; --volumetric needs it\n",
                     args.exps.front().c_str(), volumetric_column);
        return 1;
    }
    s.VolumetricAnalysis = scores_volumetric(s, args.volumetric);
    // Further --exp/--fem pairs: a series of tests of one material.
    for (std::size_t t = 1; t < args.exps.size(); ++t)
        if (!korvo.AddTest(args.exps[t], args.fems[t])) return 1;
    const std::size_t test_count = korvo.test_count();
    std::vector<const KorvoState*> tests;
    for (std::size_t t = 0; t < test_count; ++t) {
        tests.push_back(&korvo.test_state(t));
        events.labels_.push_back(korvo.test_state(t).names.FEMname);
    }
    if (args.volumetric)
        for (const KorvoState* test : tests)
            if (const std::string note = volumetric_strain_note(*test); !note.empty())
                std::printf("%s\n", note.c_str());
    if (test_count > 1) {
        std::string mismatch = series_mismatch(tests);
        if (mismatch.empty() && !args.effective) mismatch = series_drainage_mismatch(tests);
        if (!mismatch.empty()) {
            std::fprintf(stderr, "korvo: %s\n", mismatch.c_str());
            return 1;
        }
    }
    events.generations_ = s.GACounterMax;
    if (!args.resume && !args.best && !ready_for_fresh_run(args.ga, args.exps, args.fresh)) return 1;
    if (test_count > 1) {
        std::printf("Series of %zu tests:", test_count);
        for (const KorvoState* test : tests)
            std::printf(" %s (peak deviator %s)", test->names.FEMname.c_str(),
                        fixed(peak_deviator(*test), 1).c_str());
        std::printf("\n");
        std::fflush(stdout);
    }

    // The engine's first run was started but kept nothing (a full disk, say):
    // there is nothing to continue from, and nothing to lose by beginning.
    bool begin_instead = false;
    if (args.resume && access(s.names.GAnameDORN.c_str(), F_OK) != 0 &&
        (access(s.names.GACTRname.c_str(), F_OK) == 0 ||
         access(engine_log_name(directory_of(s.names.FullGAname), s.names.GAname).c_str(), F_OK) == 0) &&
        access(s.names.BestName.c_str(), F_OK) != 0 &&
        access((drop_last(s.names.FullGAname, 3) + ".statistics.txt").c_str(), F_OK) != 0) {
        std::printf(
            "The engine's first run did not end (%s missing), so nothing was kept: the identification "
            "begins with it again.\n",
            s.names.GAnameDORN.c_str());
        std::fflush(stdout);
        begin_instead = true;
    }
    if (args.resume && !begin_instead) {
        // Continue starts no engine: it takes the last run's status and
        // candidate list as they are. Without them nothing would ever come.
        for (const std::string* name : {&s.names.GACTRname, &s.names.GAOutName, &s.names.GAnameDORN}) {
            if (access(name->c_str(), F_OK) != 0) {
                std::fprintf(stderr, "korvo: %s: missing; there is no engine run to continue from\n",
                             name->c_str());
                return 1;
            }
        }
    }
    // The search and its polish ended in an earlier run: what is left is an
    // unfinished identifiability analysis, or nothing.
    if (args.resume && !args.best && step_ended(args.ga, EndedStep::search_and_polish)) {
        int generation = 0;
        try {
            generation = read_environment_generation(s.names.GAnameDORN);
        } catch (const KorvoError&) {
        }
        if (generation > s.GACounterMax) return continue_after_search(series, s.GACounterMax);
        // More generations are asked for now: the search goes on, and what
        // came after it is done anew from its new best.
        try {
            forget_ended_steps(args.ga);
            forget_widened_ranges(args.ga);
        } catch (const KorvoError& error) {
            std::fprintf(stderr, "korvo: %s\n", error.what());
            return 1;
        }
    }
    if (args.best)
        korvo.ButtonBestClick();
    else if (args.resume && !begin_instead)
        korvo.ButtonContinueClick();
    else
        korvo.ButtonStartClick();

    // The loop without timer waits: block on the running child's exit (in
    // slices, so a time-out and the elapsed time are seen), poll otherwise.
    bool interrupted = false, shared_input_failed = false;
    while (s.timer.running && !events.engine_failed_) {
        // A stop request lets a running engine finish, so that its files are
        // whole and the identification can continue from them.
        if (stop_signal() != 0 && s.timer.handler != TimerHandler::WaitGADone) {
            interrupted = true;
            break;
        }
        // A mesh, bitmap or load file the solver cannot read fails every
        // candidate alike: no use running the rest.
        if (!args.best && shared_input_failure(korvo.first_failure())) {
            shared_input_failed = true;
            break;
        }
        const std::vector<int> children = korvo.running_children();
        const std::vector<int> answers = korvo.answer_descriptors();
        if (!children.empty() || !answers.empty())
            launcher.wait_any(children, 200, answers);
        else if (s.timer.handler != TimerHandler::ButtonStartClick)
            clock.sleep_ms(20);
        korvo.OnTimer();
        events.tick(s);
    }
    events.end_bar();
    if (interrupted || shared_input_failed) {
        for (int child : korvo.running_children()) launcher.kill(child);
        try {
            remove_job_folders(s.names);
        } catch (const KorvoError& error) {
            std::fprintf(stderr, "korvo: %s\n", error.what());
        }
        if (interrupted) return report_interruption(stop_signal(), args.ga, args.best);
        std::fprintf(stderr,
                     "korvo: %s: the solver cannot read an input that every candidate shares: %s; the "
                     "identification stops here (mend the file, then go on with --continue)\n",
                     korvo.first_failure_input().c_str(), template_paths(korvo.first_failure()).c_str());
        return 1;
    }

    if (events.engine_failed_) {
        std::fprintf(stderr, "korvo: the engine failed: %s\n", events.engine_line_.c_str());
        return 3;
    }
    if (korvo.halted()) {
        // Stopped on a fault it reported (a full disk, say): the runs under
        // way end and their folders go, as after a stop request.
        for (int child : korvo.running_children()) launcher.kill(child);
        try {
            remove_job_folders(s.names);
        } catch (const KorvoError& error) {
            std::fprintf(stderr, "korvo: %s\n", error.what());
        }
        return 1;
    }
    if (!(events.done_ || events.best_run_done_)) return 1;

    int code = 0;
    if (args.best) {
        print_best_values(events.last_.objective, events.last_.parameters.data(),
                          static_cast<int>(events.last_.parameters.size()));
        // The run failed when the solver did; a poor fit is a result.
        if (korvo.first_failure().empty()) {
            if (test_count == 1) std::printf("Best-fit table: %s\n", s.names.BestFitName.c_str());
            for (std::size_t t = 0; t < test_count && test_count > 1 && t < events.last_.tests.size(); ++t)
                std::printf("Test %s: objective %s, best-fit table: %s\n", events.labels_[t].c_str(),
                            fixed(events.last_.tests[t].objective, 3).c_str(),
                            korvo.test_state(t).names.BestFitName.c_str());
            if (!(events.last_.objective > failure_threshold))
                std::printf("The fit is poor: objective %s, not above the failure threshold %s\n",
                            fixed(events.last_.objective, 6).c_str(), shortest(failure_threshold).c_str());
            if (test_count > 1) print_joint_summary(series);
        } else {
            std::fprintf(stderr, "korvo: the run of the best candidate failed (objective %s)%s%s\n",
                         fixed(events.last_.objective, 6).c_str(), korvo.first_failure().empty() ? "" : ": ",
                         korvo.first_failure().c_str());
            code = 4;
        }
    } else if (korvo.nothing_scored()) {
        code = 4; // the message quoting the first failure is printed already
    } else if (korvo.best_objective() > 0.0) {
        if (const int ended = polish_step(series, korvo.best_objective(), korvo.best_parameters().data());
            ended != 0)
            return ended;
    } else {
        std::printf("No candidate was evaluated.\n");
    }
    if (!args.plot.empty() && !draw_pictures(tests, args.plot, plot_writer)) return 1;
    // A series: one more picture, the strength envelope of the printed best.
    if (!args.plot.empty() && test_count > 1 && envelope_writer != nullptr && code == 0) {
        // --best: the values just run; else the best file's best record, the
        // polished candidate when the polish improved on the search.
        std::vector<double> best = events.last_.parameters;
        if (!args.best) {
            best.assign(korvo.best_parameters().begin(), korvo.best_parameters().end());
            try {
                const BestRecord record = read_best_file(s.names.BestName);
                if (record.values >= material_values)
                    best.assign(record.parameters.begin(), record.parameters.begin() + record.values);
            } catch (const KorvoError&) {
            }
        }
        const std::string path = picture_of_test(args.plot, "envelope");
        std::string error;
        if (best.size() < material_values || !envelope_writer(tests, best.data(), path, error)) {
            std::fprintf(stderr, "korvo: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
        std::printf("Strength envelope: %s\n", path.c_str());
    }
    // How well the data determine each free parameter, around the best
    // candidate (the engine's best record). After --best the starts of a
    // several-start identification join the verdicts with their spread.
    IdentifiabilityReport findings;
    bool analysed = false;
    if (code == 0 && args.identifiability &&
        (args.best ? events.last_.objective > failure_threshold : korvo.best_objective() > 0.0)) {
        if (!args.best) {
            const int analysis = identifiability_step(series);
            if (analysis != 0 || args.report.empty()) return analysis;
        } else {
            const AnalysisEnd end = run_identifiability_after(series, &findings, finished_starts(args.ga));
            if (end == AnalysisEnd::stopped) return report_interruption(stop_signal(), args.ga, true);
            analysed = end == AnalysisEnd::made;
        }
    }
    // An identification asked for a report: the run of its best candidate
    // makes it, as --best would.
    if (!args.best && code == 0 && !args.report.empty()) return run_best_for_report(args.command);
    if (args.best && code == 0) {
        ReportContent content;
        content.tests = tests;
        for (const TestScore& test : events.last_.tests) content.test_objectives.push_back(test.objective);
        content.values = events.last_.parameters;
        content.objective = events.last_.objective;
        content.identifiability_made = analysed;
        content.identifiability = findings;
        content.ga_path = s.names.FullGAname;
        content.command = command_line(args.command);
        content.created = local_time_text();
        try {
            content.ranges = read_search_ranges(args.ga);
        } catch (const KorvoError& error) {
            std::fprintf(stderr, "korvo: %s\n", error.what());
        }
        if (content.values.size() >= material_values) {
            const std::string remarks =
                bound_remarks(args.ga, content.values.data()) + flow_liquefaction_remarks(args.exps);
            for (std::size_t from = 0; from < remarks.size();) {
                std::size_t end = remarks.find('\n', from);
                if (end == std::string::npos) end = remarks.size();
                std::string line = remarks.substr(from, end - from);
                while (!line.empty() && line.front() == ' ') line.erase(0, 1);
                if (!line.empty() && line.back() != ':') content.remarks.push_back(line);
                from = end + 1;
            }
            if (!(content.objective > failure_threshold))
                content.remarks.push_back(
                    "The fit is poor: the objective is not above the failure threshold " +
                    shortest(failure_threshold) + ".");
            const std::string values_path = s.names.FullProbName + ".values.csv";
            try {
                write_table_file(values_path, identified_values_csv(content.values.data(), content.ranges,
                                                                    analysed ? &findings : nullptr));
                std::printf("Identified values (CSV): %s\n", values_path.c_str());
            } catch (const KorvoError& error) {
                std::fprintf(stderr, "korvo: %s\n", error.what());
                return 1;
            }
        }
        if (!args.report.empty()) {
            std::string error;
            if (!report_writer(content, args.report, error)) {
                std::fprintf(stderr, "korvo: %s\n", error.c_str());
                return 1;
            }
            std::printf("Report: %s\n", args.report.c_str());
        }
    }
    return code;
}

} // namespace korvo
