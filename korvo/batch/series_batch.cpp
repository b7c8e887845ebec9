#include "series_batch.h"

#include "batch_mode.h"
#include "bound_check.h"
#include "engine_files.h"
#include "file_names.h"
#include "identifiability.h"
#include "identifiability_run.h"
#include "korvo_error.h"
#include "line_reader.h"
#include "mesh_size.h"
#include "number_text.h"
#include "parameter_names.h"
#include "polish_run.h"
#include "posix_platform.h"
#include "series_runs.h"
#include "simulated_results.h"
#include "volumetric_strain.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <unistd.h>

namespace korvo {

namespace {

// Exit codes shared by the batch mode.
constexpr int exit_done = 0;
constexpr int exit_file_error = 1;
constexpr int exit_engine_failed = 3;
constexpr int exit_no_candidate = 4;
// Objectives up to this mark failed evaluations (the engine's rule).
constexpr double failure_threshold = 0.01;
// The mesh may differ from the measured specimen's h and r by this much.
constexpr double specimen_size_tolerance = 0.005;
// The solver input's confining stress may differ from the measured test's
// by this much: a pair further apart is another test's input.
constexpr double confining_stress_tolerance = 0.05;

// The confining stress of a solver input: the first value of the line after
// the initial state's heads "ConsStress PoreP0 TriaxOut" (the solver's sign,
// compression negative). False when the template has no such line.
bool template_confining_stress(const KorvoState& s, double& stress) {
    for (int i = 1; i < passive_lines; ++i) {
        std::istringstream heads(s.FEMPassiveData[static_cast<std::size_t>(i)]);
        std::string first;
        if (!(heads >> first) || first != "ConsStress") continue;
        std::istringstream values(s.FEMPassiveData[static_cast<std::size_t>(i + 1)]);
        return static_cast<bool>(values >> stress) && std::isfinite(stress);
    }
    return false;
}

// The checks a single test gets before anything runs, for every test of the
// series, and one that pairs each measured test with its own solver input:
// the confining stress of the first measured row, s3 = (s1+s3)/2 - (s1-s3)/2
// [kPa, compression positive], against the input's ConsStress. "" when all
// pass, else the reason naming the files.
std::string series_mismatch(const std::vector<SeriesTest>& tests) {
    for (const SeriesTest& t : tests) {
        const KorvoState& s = *t.state;
        const std::string mesh_path = directory_of(s.names.FullFEMname) + s.names.FEMname + ".MSH.INP";
        MeshSize mesh;
        if (read_mesh_size(mesh_path, mesh)) {
            const std::string text = specimen_size_mismatch(mesh, s.h, s.r, specimen_size_tolerance,
                                                            mesh_path, s.names.FullProbName);
            if (!text.empty()) return text;
        }
        double stress = 0.0;
        if (s.maxData < 1 || !template_confining_stress(s, stress)) continue;
        const auto& first = s.Data[1];
        const double measured = first[10] - first[11];
        const double simulated = -stress;
        if (std::fabs(simulated - measured) > confining_stress_tolerance * std::fabs(measured))
            return s.names.FullFEMname + ": its confining stress ConsStress " + shortest(stress) +
                   " kPa is not that of " + s.names.FullProbName +
                   ", whose first row has s3 = " + fixed(measured, 1) + " kPa: they differ by more than " +
                   shortest(100.0 * confining_stress_tolerance) +
                   " %; is each --fem given after its own --exp?";
    }
    return std::string();
}

// The identification's identifiability file is kept: the run of the best
// candidate writes its own beside it.
std::string identifiability_suffix(const SeriesBatchOptions& options) {
    return options.best ? ".best.identifiability.txt" : ".identifiability.txt";
}

std::string engine_program(const FileNames& names) {
    const std::string local = names.CurrentDir + "GA/dorn";
    if (is_executable_file(local)) return local;
    const std::string dir = own_program_dir();
    return dir.empty() || dir.back() == '/' ? dir + "dorn" : dir + "/dorn";
}

// Runs the engine once and waits for it; returns its status line.
std::string run_engine(const FileNames& names, bool first, long long seed, PosixProcessLauncher& launcher) {
    LaunchRequest request;
    request.program = engine_program(names);
    request.args = {names.CurrentDir + "GA/" + names.GAname, first ? "first" : "next"};
    if (seed >= 0) {
        request.args.push_back("--seed");
        request.args.push_back(std::to_string(seed));
    }
    request.work_dir = names.CurrentDir + "GA/";
    std::remove(names.GACTRname.c_str()); // an old status line must not pass for this run's
    std::string error;
    const int child = launcher.start(request, error);
    if (child == 0) throw KorvoError(error);
    while (launcher.wait(child, 1000) == ChildStatus::running) {
    }
    if (access(names.GACTRname.c_str(), F_OK) != 0) return names.GACTRname + ": no status file";
    return read_status_line(names.GACTRname);
}

void print_parameters(double objective, const ParameterSet& values) {
    std::printf("Best objective: %s\n", fixed(objective, 6).c_str());
    for (std::size_t i = 0; i < material_values; ++i)
        std::printf("  %-38s %12s\n", parameter_names[i], fixed(values[i], 3).c_str());
}

ParameterSet best_record(KorvoState& state) {
    read_best_record(state, state.names.BestName);
    ParameterSet set{};
    for (std::size_t v = 0; v < material_values; ++v) set[v] = state.FEMActiveData[v + 2];
    return set;
}

std::string test_objectives(const std::vector<SeriesTest>& tests, const SetOutcome& outcome) {
    std::string text;
    for (std::size_t t = 0; t < tests.size(); ++t) {
        const TestResiduals& r = outcome.tests[t];
        text += " " + tests[t].label + " " +
                (r.failed ? std::string("failed") : fixed(r.raw > 0.0 ? 1.0 / r.raw : 1.0, 3));
    }
    return text;
}

class Progress {
  public:
    Progress(Clock& clock, std::size_t tests) : clock_(clock), tests_(tests), started_(clock.now_seconds()) {}
    void scored(int generation, int generations, int candidate, int candidates, double objective, double best,
                const std::string& per_test) {
        std::printf("generation %d/%d candidate %d/%d objective %s best %s elapsed %.1f s tests%s\n",
                    generation, generations, candidate, candidates, fixed(objective, 3).c_str(),
                    fixed(best, 3).c_str(), clock_.now_seconds() - started_, per_test.c_str());
        std::fflush(stdout);
    }
    void generation(int generation, int generations, int candidates) {
        std::printf("generation %d/%d: %d candidates x %zu tests = %zu solver runs\n", generation,
                    generations, candidates, tests_, static_cast<std::size_t>(candidates) * tests_);
        std::fflush(stdout);
    }

  private:
    Clock& clock_;
    std::size_t tests_;
    double started_;
};

bool draw_pictures(const std::vector<SeriesTest>& tests, const std::string& plot_path,
                   PlotWriter plot_writer) {
    if (plot_path.empty()) return true;
    for (const SeriesTest& t : tests) {
        const std::string path = tests.size() > 1 ? picture_of_test(plot_path, t.label) : plot_path;
        std::string error;
        if (!plot_writer(*t.state, path, error)) {
            std::fprintf(stderr, "korvo: %s: %s\n", path.c_str(), error.c_str());
            return false;
        }
        std::printf("Picture of test %s: %s\n", t.label.c_str(), path.c_str());
    }
    return true;
}

int best_run(std::vector<SeriesTest>& tests, SeriesRunner& runner, const SeriesBatchOptions& options,
             PlotWriter plot_writer) {
    KorvoState& first = *tests.front().state;
    const ParameterSet best = best_record(first);
    SetOutcome outcome;
    runner.run({best}, [&](std::size_t, const SetOutcome& o) { outcome = o; });
    std::vector<double> peaks;
    for (const SeriesTest& t : tests) peaks.push_back(t.peak);
    const double objective = series_objective(outcome.tests, peaks);
    runner.hand_over_last_runs();
    ParameterSet written = best;
    for (double& v : written) v = round_to_trial_input(v);
    print_parameters(objective, written);
    bool failed = false;
    for (std::size_t t = 0; t < tests.size(); ++t) {
        const KorvoState& s = *tests[t].state;
        if (outcome.tests[t].failed) {
            failed = true;
            std::fprintf(stderr, "korvo: test %s: the best candidate's simulation failed%s%s\n",
                         tests[t].label.c_str(), outcome.troubles[t].empty() ? "" : ": ",
                         outcome.troubles[t].c_str());
            continue;
        }
        write_best_fit_table(s, outcome.tests[t].pairing, s.names.BestFitName);
        std::printf("Test %s: objective %s, best-fit table: %s\n", tests[t].label.c_str(),
                    fixed(1.0 / outcome.tests[t].raw, 3).c_str(), s.names.BestFitName.c_str());
    }
    std::fflush(stdout);
    if (!draw_pictures(tests, options.plot_path, plot_writer)) return exit_file_error;
    if (failed) return exit_no_candidate;
    if (options.identifiability)
        report_identifiability(tests, runner, best, &outcome.tests,
                               {options.profile, identifiability_suffix(options)});
    return exit_done;
}

int identification(std::vector<SeriesTest>& tests, SeriesRunner& runner, const SeriesBatchOptions& options,
                   PosixProcessLauncher& launcher, Clock& clock, PlotWriter plot_writer) {
    KorvoState& s = *tests.front().state;
    const FileNames& names = s.names;
    std::vector<double> peaks;
    for (const SeriesTest& t : tests) peaks.push_back(t.peak);
    Progress progress(clock, tests.size());

    int generation = 0;
    bool list_waiting = false;
    if (options.resume) {
        for (const std::string* name : {&names.GACTRname, &names.GAOutName, &names.GAnameDORN}) {
            if (access(name->c_str(), F_OK) != 0) {
                std::fprintf(stderr, "korvo: %s: missing; there is no engine run to continue from\n",
                             name->c_str());
                return exit_file_error;
            }
        }
        generation = read_environment_generation(names.GAnameDORN);
        const std::string line = read_status_line(names.GACTRname);
        if (line != "Program: OK") {
            std::fprintf(stderr, "korvo: the engine failed: %s\n", line.c_str());
            return exit_engine_failed;
        }
        list_waiting = true;
    }

    double best = 0.0;
    bool evaluated = false;
    for (;;) {
        if (!list_waiting) {
            ++generation;
            if (generation > s.GACounterMax) break;
            const std::string line = run_engine(names, generation == 1, options.seed, launcher);
            if (line != "Program: OK") {
                std::fprintf(stderr, "korvo: the engine failed: %s\n", line.c_str());
                return exit_engine_failed;
            }
        }
        list_waiting = false;
        read_phenotypes(s, names.GAOutName);
        clear_objectives(names.GADatName);
        std::vector<ParameterSet> sets(static_cast<std::size_t>(s.FEMCounterMax));
        for (std::size_t c = 0; c < sets.size(); ++c)
            for (std::size_t v = 0; v < material_values; ++v) sets[c][v] = s.PHT[v + 1][c + 1];
        progress.generation(generation, s.GACounterMax, s.FEMCounterMax);
        runner.run(sets, [&](std::size_t c, const SetOutcome& outcome) {
            const double objective = series_objective(outcome.tests, peaks);
            append_objective(names.GADatName, objective);
            for (std::size_t t = 0; t < tests.size(); ++t) {
                if (outcome.troubles[t].empty()) continue;
                const std::string trouble = template_paths(outcome.troubles[t]);
                // A mesh, bitmap or load file the solver cannot read fails
                // every candidate alike: no use running the rest.
                if (shared_input_failure(trouble))
                    throw KorvoError(
                        tests[t].state->names.FullFEMname +
                        ": the solver cannot read an input that every candidate shares: " + trouble +
                        "; the identification stops here (mend the file, then go on with "
                        "--continue)");
                std::fprintf(stderr, "korvo: warning: candidate %zu, test %s: %s; the candidate scored 0\n",
                             c + 1, tests[t].label.c_str(), trouble.c_str());
            }
            if (objective > best) best = objective;
            evaluated = true;
            progress.scored(generation, s.GACounterMax, static_cast<int>(c + 1), s.FEMCounterMax, objective,
                            best, test_objectives(tests, outcome));
        });
        if (generation >= s.GACounterMax) break;
    }
    if (!evaluated) {
        std::printf("Done!\nNo candidate was evaluated.\n");
        return exit_done;
    }
    // One engine run more scores the last generation, so that the best
    // file's last record is the best candidate of the whole identification.
    const std::string line = run_engine(names, false, options.seed, launcher);
    if (line != "Program: OK") {
        std::fprintf(stderr, "korvo: the engine failed: %s\n", line.c_str());
        return exit_engine_failed;
    }
    std::printf("Done!\n");
    ParameterSet best_set = best_record(s);
    double best_objective = read_best_record(s, names.BestName);
    if (options.polish && best > failure_threshold) {
        const PolishOutcome polished = polish_best_candidate(tests, runner, best_set);
        if (polished.improved) {
            best_set = polished.values;
            best_objective = polished.objective;
        }
    }
    print_parameters(best_objective, best_set);
    report_values_at_bounds(options.ga_path, best_set.data());
    if (!draw_pictures(tests, options.plot_path, plot_writer)) return exit_file_error;
    if (!(best > failure_threshold)) {
        std::fprintf(stderr, "korvo: no candidate scored above %s: every simulation failed for some test\n",
                     shortest(failure_threshold).c_str());
        return exit_no_candidate;
    }
    if (options.identifiability)
        report_identifiability(tests, runner, best_set, nullptr,
                               {options.profile, identifiability_suffix(options)});
    return exit_done;
}

} // namespace

std::string picture_of_test(const std::string& plot_path, const std::string& label) {
    const std::string png = ".png";
    if (plot_path.size() > png.size() &&
        plot_path.compare(plot_path.size() - png.size(), png.size(), png) == 0)
        return plot_path.substr(0, plot_path.size() - png.size()) + "." + label + png;
    return plot_path + "." + label + png;
}

int run_series_batch(const SeriesBatchOptions& options, PlotWriter plot_writer) {
    SteadyClock clock;
    PosixProcessLauncher launcher(true);
    std::vector<SeriesTest> tests;
    try {
        tests = load_series(options.experimental_paths, options.solver_paths, options.ga_path,
                            options.effective, options.volumetric);
    } catch (const KorvoError& error) {
        std::fprintf(stderr, "korvo: %s\n", error.what());
        return exit_file_error;
    }
    if (tests.front().state->NVariabs != material_values) {
        std::fprintf(stderr, "korvo: %s: Incorrect number of variables! (the trial inputs take %d)\n",
                     options.ga_path.c_str(), material_values);
        return exit_file_error;
    }
    if (options.volumetric)
        for (const SeriesTest& test : tests)
            if (const std::string note = volumetric_strain_note(*test.state); !note.empty())
                std::printf("%s\n", note.c_str());
    const std::string mismatch = series_mismatch(tests);
    if (!mismatch.empty()) {
        std::fprintf(stderr, "korvo: %s\n", mismatch.c_str());
        return exit_file_error;
    }
    if (!options.resume && !options.best &&
        !ready_for_fresh_run(options.ga_path, options.experimental_paths, options.fresh))
        return exit_file_error;
    std::printf("Series of %zu tests:", tests.size());
    for (const SeriesTest& t : tests)
        std::printf(" %s (peak deviator %s)", t.label.c_str(), fixed(t.peak, 1).c_str());
    std::printf("\n");
    SeriesRunOptions run_options;
    run_options.jobs = options.jobs;
    run_options.timeout_seconds = options.timeout_seconds;
    run_options.full_outputs = options.best; // the best candidate's runs leave every output
    SeriesRunner runner(tests, launcher, clock, run_options);
    int code = exit_done;
    try {
        code = options.best ? best_run(tests, runner, options, plot_writer)
                            : identification(tests, runner, options, launcher, clock, plot_writer);
    } catch (const KorvoError& error) {
        std::fprintf(stderr, "korvo: %s\n", error.what());
        code = exit_file_error;
    } catch (const StopRequest& stop) {
        runner.remove_folders();
        return report_interruption(stop.signal_number, options.ga_path, options.best);
    }
    runner.remove_folders();
    return code;
}

bool run_identifiability_after(const SeriesBatchOptions& options) {
    SteadyClock clock;
    PosixProcessLauncher launcher(true);
    try {
        std::vector<SeriesTest> tests = load_series(options.experimental_paths, options.solver_paths,
                                                    options.ga_path, options.effective, options.volumetric);
        SeriesRunOptions run_options;
        run_options.jobs = options.jobs;
        run_options.timeout_seconds = options.timeout_seconds;
        SeriesRunner runner(tests, launcher, clock, run_options);
        const ParameterSet best = best_record(*tests.front().state);
        try {
            const bool made = report_identifiability(tests, runner, best, nullptr,
                                                     {options.profile, identifiability_suffix(options)});
            runner.remove_folders();
            return made;
        } catch (const StopRequest&) {
            runner.remove_folders();
            std::fprintf(stderr, "korvo: interrupted; the identifiability analysis was left unfinished\n");
            return false;
        }
    } catch (const KorvoError& error) {
        std::fprintf(stderr, "korvo: identifiability: %s\n", error.what());
        return false;
    }
}

} // namespace korvo
