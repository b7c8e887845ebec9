/*
 * Splits one identification into several searches from different seeds, each run as a child korvo
 * process in its own folder starts/k, and carries the best answer on to the full polish.
 * run_several_starts leads: it prepares or takes up the folders, launches the children as cores
 * allow, reads their best files as they end, and then polishes, hops, plots and analyses in this
 * process with a single evaluator. The Start records carry paths, process and result from one
 * stage to the next. Marker files hold what has ended (a done file per start, ended steps beside
 * the GA file), and --continue relies on them, so a marker is written only after the work it
 * stands for. A stop request returns from whichever stage is under way and leaves the markers as
 * they are.
 */
#include "several_starts.h"

#include "basin_hopping.h"
#include "batch_mode.h"
#include "bound_check.h"
#include "ended_steps.h"
#include "engine_files.h"
#include "evaluator.h"
#include "flow_liquefaction.h"
#include "identifiability_run.h"
#include "joint_summary.h"
#include "korvo_error.h"
#include "whole_file.h"
#include "number_text.h"
#include "parameter_names.h"
#include "polish_run.h"
#include "posix_platform.h"
#include "series_tests.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace korvo {

namespace fs = std::filesystem;

namespace {

// Seeds of the starts lie this far apart.
constexpr long long seed_stride = 1000;
// The solver inputs of a test beside its main input.
constexpr const char* solver_input_suffixes[] = {".INP", ".MSH.INP", ".BMP", ".LOAD.INP", ".DISP.INP"};

// One search and the child process that runs it. The paths are filled by prepare_start or
// existing_start, the process fields by the launch loop, and the result once the child has ended
// or, on --continue, from the files it left.
struct Start {
    int number = 0;
    long long seed = 0;
    std::string folder, log;
    // Parallel lists: exps[t] and fems[t] belong to the same test, as in the options' paths.
    std::vector<std::string> exps, fems;
    std::string ga;
    // A child of 0 means not launched. A start that ended in an earlier run keeps 0 although it is
    // done, so loops over running children test both child and done.
    int child = 0, exit_code = -1;
    bool done = false;
    // Meaningful only while has_best is true; a failed start may hold a default or rejected record
    // here.
    BestRecord best;
    bool has_best = false;
    // started is the clock's reading at the launch, seconds the time from then until the loop
    // noticed the end; both stay 0 for a start taken over from an earlier run.
    double seconds = 0.0, started = 0.0;
};

void write_text(const std::string& path, const std::string& text) {
    replace_file_text(path, text, "write");
}

// Overwrites a file of the same name, so inputs shared by several tests can be copied more than
// once without an error.
void copy_into(const fs::path& from, const fs::path& to_folder) {
    std::error_code error;
    fs::copy_file(from, to_folder / from.filename(), fs::copy_options::overwrite_existing, error);
    if (error) fail_file(from.string(), "cannot copy to " + to_folder.string() + ": " + error.message());
}

// The program of a folder (GA/dorn, FEM/kestrin) is linked into the copy.
void link_program(const fs::path& program, const fs::path& to_folder) {
    // A program that is not in the source folder is passed over silently. The link's target is
    // made absolute because a relative one would be resolved from the folder that holds the link,
    // not from the working folder.
    std::error_code error;
    if (!fs::exists(program, error)) return;
    fs::create_symlink(fs::absolute(program), to_folder / program.filename(), error);
    if (error) fail_file(program.string(), "cannot link into " + to_folder.string() + ": " + error.message());
}

// The copy of the working folder for one start.
void prepare_start(const SeriesBatchOptions& options, const fs::path& dir, Start& start, int generations) {
    // Folders are numbered from 1 like the printed starts, and existing_start builds the same
    // path, so the two must change together.
    const fs::path folder = dir / "starts" / std::to_string(start.number);
    std::error_code error;
    // A start's folder is this program's own: a fresh identification
    // begins in an empty one.
    if (fs::exists(folder / "GA", error)) fs::remove_all(folder, error);
    fs::create_directories(folder / "GA", error);
    fs::create_directories(folder / "FEM", error);
    if (error) fail_file(folder.string(), "cannot create: " + error.message());
    // The trailing slash is needed: the log's name here and the done marker's name are appended to
    // this string directly.
    start.folder = folder.string() + "/";
    start.log = start.folder + "korvo.log";
    // Relies on one solver path for each experimental path, since both lists are read at the same
    // index.
    for (std::size_t t = 0; t < options.experimental_paths.size(); ++t) {
        const fs::path exp = options.experimental_paths[t], fem = options.solver_paths[t];
        copy_into(exp, folder);
        start.exps.push_back((folder / exp.filename()).string());
        // The ending is cut off to get the common stem of a test's inputs: T1.INP gives T1, from
        // which T1.INP, T1.MSH.INP, T1.BMP and the others are built. A name without that ending is
        // its own stem.
        std::string label = fem.filename().string();
        if (label.size() > 4 && label.compare(label.size() - 4, 4, ".INP") == 0)
            label.resize(label.size() - 4);
        for (const char* suffix : solver_input_suffixes) {
            const fs::path input = fem.parent_path() / (label + suffix);
            // Inputs that a test does not have are skipped without an error.
            if (fs::exists(input, error)) copy_into(input, folder / "FEM");
        }
        start.fems.push_back((folder / "FEM" / fem.filename()).string());
    }
    const fs::path ga = options.ga_path;
    start.ga = (folder / "GA" / ga.filename()).string();
    // Only the copy gets the shortened number of generations; the user's GA file keeps the full
    // one, from which the shares are worked out again on --continue.
    write_text(start.ga, with_generations(read_whole_file(ga.string()), generations));
    link_program(ga.parent_path() / "dorn", folder / "GA");
    // The solver program is looked for beside the first test's input only, and its one link serves
    // all tests of the start.
    link_program(fs::path(options.solver_paths.front()).parent_path() / "kestrin", folder / "FEM");
}

// Builds the command line of a child. It must carry --starts 1, or the child would split its own
// search again, and it leaves out the identifiability analysis, which is done once for the best
// answer. The polish is capped per parameter because only the best starts are polished further
// here.
std::vector<std::string> child_arguments(const SeriesBatchOptions& options, const Start& start, int jobs) {
    std::vector<std::string> args = {"--batch"};
    for (std::size_t t = 0; t < start.exps.size(); ++t) {
        args.insert(args.end(), {"--exp", start.exps[t], "--fem", start.fems[t]});
    }
    args.insert(args.end(),
                {"--ga", start.ga, "--seed", std::to_string(start.seed), "--jobs", std::to_string(jobs),
                 "--timeout", shortest(options.timeout_seconds), "--starts", "1", "--no-identifiability",
                 "--polish-runs", std::to_string(start_polish_points_per_parameter)});
    if (options.effective) args.push_back("--effective");
    if (options.volumetric) args.push_back("--volumetric");
    if (!options.polish) args.push_back("--no-polish");
    if (!options.serve) args.push_back("--no-serve");
    // Reaches only starts without a done marker, as the finished ones are never launched; the
    // child then goes on from its own engine files.
    if (options.resume) args.push_back("--continue");
    return args;
}

// A best equal to starts.size() means that no start succeeded, and then no row gets the arrow. The
// columns are the free parameters only, so fixed values do not widen the table.
void print_starts(const std::vector<Start>& starts, const std::vector<std::size_t>& free, std::size_t best) {
    std::printf("\nStarts (each search's best after its polish):\n  %5s %8s %12s", "start", "seed",
                "objective");
    for (std::size_t v : free) std::printf(" %10s", parameter_short_names[v]);
    std::printf("\n");
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const Start& s = starts[k];
        std::printf("  %5d %8lld %12s", s.number, s.seed,
                    s.has_best ? fixed(s.best.objective, 4).c_str() : "failed");
        if (s.has_best)
            for (std::size_t v : free) std::printf(" %10s", fixed(s.best.parameters[v], 3).c_str());
        std::printf("%s\n", k == best ? "   <- best" : "");
    }
    std::fflush(stdout);
}

} // namespace

// Returns the GA text with its number of generations replaced. The text is split at line feeds,
// one line is rewritten, and the lines are joined again; a text whose layout does not fit comes
// back unchanged.
std::string with_generations(const std::string& ga_text, int generations) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    // The test is <= so that a text ending in a line feed yields a last empty line; joining then
    // restores that final line feed exactly.
    while (at <= ga_text.size()) {
        const std::size_t end = ga_text.find('\n', at);
        lines.push_back(ga_text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    // Line 5 holds the number of variables N after its label (one word).
    int variables = 0;
    if (lines.size() > 4) std::sscanf(lines[4].c_str(), "%*s %d", &variables);
    // The index counts from 0: with N = 18 it is 4 x 18 + 12 = 84, the 85th line. The check below
    // rejects an N that could not be read before the index is used.
    const std::size_t line = static_cast<std::size_t>(4 * variables + 12); // 0-based 4N + 13
    if (variables < 1 || line >= lines.size()) return ga_text;
    std::string& target = lines[line];
    // A carriage return is taken off before the line is cut and put back at the end, so a file
    // with Windows line ends keeps them.
    const bool carriage = !target.empty() && target.back() == '\r';
    // The label field is 10 characters wide; the number follows it.
    target = target.substr(0, std::min<std::size_t>(10, target.size() - (carriage ? 1 : 0)));
    // Pads a label shorter than 10 characters, so the number begins in the same column whatever
    // the label's length.
    target.resize(10, ' ');
    target += std::to_string(generations);
    if (carriage) target += '\r';
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i + 1 < lines.size() ? "\n" : "");
    return text;
}

namespace {

// Solver runs per generation, as shares of PopSize (the engine lists each
// genotype once): a search of 30 or 60 generations ran 0.65 to 0.69 (413 in
// the drained example's 30 generations of 20, 7,035 / 3 tests in the
// series' 60 of 60); a short search, whose population is still diverse,
// 0.74 (18 generations) to 0.85 (3 generations). A polish used on average
// 0.85 of its cap.
constexpr double long_search_share = 0.7, short_search_share = 0.8, polish_share = 0.85;

// Generations per start before rounding (may be below 1).
double start_generations(int generations, int starts, int population, int free_parameters) {
    // The polish of a start is counted as runs over the free parameters plus one, independent of
    // the population, so it weighs more when the population is small or the starts are many.
    const double polish_runs = polish_share * start_polish_points_per_parameter * (free_parameters + 1);
    // One start's share of the runs a single search would use. With 60 generations of 60 and 3
    // starts this is 0.7 x 60 x 60 / 3 = 840 runs; a short search spends 0.8 x 60 = 48 per
    // generation, so 17.5 generations would fit before the polish is taken off.
    const double budget = long_search_share * population * generations / starts;
    return (budget - polish_runs) / (short_search_share * population);
}

} // namespace

// Number of starts to run at once. With 4 cores, 3 starts give 3, 5 give 5, and 8 or 9 give 4;
// with 1 core the starts run one after another. The result is at least 1, which the caller needs
// because it divides by it.
int starts_side_by_side(int starts, int cores) {
    if (starts <= cores || cores <= 1) return std::max(1, std::min(starts, cores));
    // More starts than cores, fewer than twice as many, and not a whole
    // number of rounds: a second round would hold only a few starts while
    // the other cores stay idle, so all run at once and share the cores.
    if (starts < 2 * cores && starts % cores != 0) return starts;
    return cores;
}

int generations_per_start(int generations, int starts, int population, int free_parameters) {
    // A single start keeps all its generations. So does a GA file whose PopSize could not be read,
    // as the share is found by dividing by the population.
    if (starts <= 1 || population <= 0) return generations;
    const double share = start_generations(generations, starts, population, free_parameters);
    // Rounds down, but never below 2 generations, even where the polish alone would use up the
    // share and start_generations returns a negative number. In that case the starts together cost
    // more than the single search's budget.
    return std::max(2, static_cast<int>(std::floor(share)));
}

namespace {

// PopSize of the GA file's text (line 4N + 9, N the variables), 0 when absent.
int population_of(const std::string& ga_text, int variables) {
    std::vector<std::string> lines;
    std::istringstream in(ga_text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Index from 0 of the line counted from 1 in the comment above: with N = 18 it is 80, the 81st
    // line. A file that ends earlier leaves the population at 0, which generations_per_start takes
    // as unknown.
    const std::size_t at = static_cast<std::size_t>(4 * variables + 8);
    int population = 0;
    if (at < lines.size()) std::sscanf(lines[at].c_str(), "%*s %d", &population);
    return population;
}

} // namespace

namespace {

// A stop request: every running start is asked to stop, which keeps its own
// engine files ready to continue, and is waited for.
int stop_starts(std::vector<Start>& starts, PosixProcessLauncher& launcher, const fs::path& dir,
                int signal_number) {
    // All children are asked before any is waited for, so they wind down at the same time and the
    // stop lasts as long as the slowest one, not as long as all in turn.
    std::vector<int> running;
    for (const Start& s : starts)
        if (s.child != 0 && !s.done) {
            launcher.request_stop(s.child);
            running.push_back(s.child);
        }
    for (int child : running)
        while (launcher.status(child) == ChildStatus::running) launcher.wait_any({child}, 500);
    std::fprintf(stderr,
                 "korvo: stopped by signal %d; each start keeps its engine files in %s/<k>/; the same "
                 "command with --continue goes on with the starts that had not ended; to start all again "
                 "here, use --fresh\n",
                 signal_number, (dir / "starts").string().c_str());
    // The shell's convention for a run ended by a signal: SIGINT, number 2, gives 130.
    return 128 + signal_number;
}

// A start's folder as an earlier run of the same command left it, for
// --continue: its files are taken as they are.
void existing_start(const SeriesBatchOptions& options, const fs::path& dir, Start& start) {
    // Fills the same fields as prepare_start but copies nothing, because a fresh copy of the GA
    // file or inputs would no longer match the engine files the start left.
    const fs::path folder = dir / "starts" / std::to_string(start.number);
    const fs::path ga = folder / "GA" / fs::path(options.ga_path).filename();
    std::error_code error;
    if (!fs::exists(ga, error))
        fail_file(ga.string(), "no start to continue here (start afresh with --fresh)");
    start.folder = folder.string() + "/";
    // A different name from the first run's log, so that korvo.log still shows the output before
    // the stop.
    start.log = start.folder + "korvo.continued.log";
    for (std::size_t t = 0; t < options.experimental_paths.size(); ++t) {
        start.exps.push_back((folder / fs::path(options.experimental_paths[t]).filename()).string());
        start.fems.push_back((folder / "FEM" / fs::path(options.solver_paths[t]).filename()).string());
    }
    start.ga = ga.string();
}

// A start whose child ended with a best record leaves this file in its
// folder, so that --continue does not run it again.
std::string done_marker(const Start& start) {
    return start.folder + "done";
}

// The engine's best file of a start, beside its GA file.
std::string best_file_of(const Start& start) {
    // Follows the engine's naming by stem: GA/NAME.GA gives GA/NAME.best.txt. finished_starts
    // builds the same name for itself.
    const fs::path ga(start.ga);
    return (ga.parent_path() / (ga.stem().string() + ".best.txt")).string();
}

} // namespace

// Collects the starts' results from their folders alone, without the Start records, so it also
// works after the run that made them. The starts folder is sought beside the folder of the GA
// file; without one the list is empty.
std::vector<StartResult> finished_starts(const std::string& ga_path) {
    std::vector<StartResult> starts;
    const fs::path ga(ga_path);
    const fs::path folder = ga.parent_path().parent_path() / "starts";
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return starts;
    std::vector<fs::path> numbered;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
        if (entry.is_directory(ec)) numbered.push_back(entry.path());
    // Paths sort as text, so folder 10 comes before folder 2. The results carry no start number,
    // and their position must not be read as one.
    std::sort(numbered.begin(), numbered.end());
    for (const fs::path& start : numbered) {
        const fs::path best = start / ga.parent_path().filename() / (ga.stem().string() + ".best.txt");
        if (!fs::exists(best, ec)) continue;
        try {
            const BestRecord record = read_best_file(best.string());
            // A start counts only with a complete set of material values and a positive objective,
            // the same conditions the launch loop sets. Written as a negation, the test also turns
            // away an objective that is not a number.
            if (record.values < material_values || !(record.objective > 0.0)) continue;
            StartResult result;
            result.objective = record.objective;
            for (std::size_t v = 0; v < max_parameters; ++v) result.values[v] = record.parameters[v];
            starts.push_back(result);
        } catch (const KorvoError&) {
            // A start that left no readable best file took no part.
        }
    }
    return starts;
}

// Returns 0 at the end, 1 for a KorvoError or a picture that could not be written, a child's code
// or 4 when no start succeeded, and 128 plus the signal's number when stopped while starts are
// running.
int run_several_starts(const SeriesBatchOptions& options, PlotWriter plot_writer) {
    try {
        // The tests are read here once, so a wrong file is reported before
        // any start runs.
        std::vector<SeriesTest> tests = load_series(options.experimental_paths, options.solver_paths,
                                                    options.ga_path, options.effective, options.volumetric);
        if (!options.effective && tests.size() > 1) {
            std::vector<const KorvoState*> states;
            for (const SeriesTest& t : tests) states.push_back(t.state.get());
            const std::string mismatch = series_drainage_mismatch(states);
            if (!mismatch.empty()) throw KorvoError(mismatch);
        }
        KorvoState& first = *tests.front().state;
        const std::vector<std::pair<double, double>> ranges = read_search_ranges(first.names.FullGAname);
        std::vector<std::size_t> free;
        // A variable is free when its range has a width; equal bounds hold it fixed. The count of
        // free ones sets the cost of each start's polish, and the list picks the columns of the
        // table.
        for (std::size_t v = 0; v < ranges.size() && v < max_parameters; ++v)
            if (ranges[v].second > ranges[v].first) free.push_back(v);
        const int population = population_of(read_whole_file(first.names.FullGAname), first.NVariabs);
        const int generations = generations_per_start(first.GACounterMax, options.starts, population,
                                                      static_cast<int>(free.size()));
        const fs::path dir = fs::path(first.names.CurrentDir);
        // A negative seed stands for none given and becomes 1, so the starts get 1, 1001, 2001 and
        // so on. Fixed seeds let a repeated or continued run give each start the same seed.
        const long long base_seed = options.seed >= 0 ? options.seed : 1;

        std::vector<Start> starts(static_cast<std::size_t>(options.starts));
        std::size_t finished = 0;
        for (std::size_t k = 0; k < starts.size(); ++k) {
            Start& start = starts[k];
            start.number = static_cast<int>(k + 1);
            start.seed = base_seed + seed_stride * static_cast<long long>(k);
            if (!options.resume) {
                prepare_start(options, dir, start, generations);
                continue;
            }
            existing_start(options, dir, start);
            std::error_code error;
            if (!fs::exists(done_marker(start), error)) continue;
            // Ended in the earlier run: its best record stands.
            start.best = read_best_file(best_file_of(start));
            // The record is tested again although the marker was written only for a good one,
            // since the best file is read anew here.
            start.has_best = start.best.values >= material_values && start.best.objective > 0.0;
            start.done = true;
            start.exit_code = 0;
            // Counted now because the launch loop ends on this count, and a start that is already
            // done never passes through the code that counts ended children.
            ++finished;
            std::printf("Start %d: ended in the earlier run, objective %s\n", start.number,
                        fixed(start.best.objective, 4).c_str());
        }
        const int cores = std::max(1, options.jobs);
        const int side_by_side = starts_side_by_side(options.starts, cores);
        // With 8 jobs and 3 starts, 3 run at once with 2 jobs each. With 4 jobs and 5 starts the
        // division gives 0, so each start still gets 1.
        const int jobs_each = std::max(1, cores / side_by_side);
        std::printf(
            "%d starts of %d generations each (the GA file's %d shared out, room left for each start's "
            "polish), %d side by side with %d jobs each; seeds %lld + %lld (k - 1); folders %s\n",
            options.starts, generations, first.GACounterMax, side_by_side, jobs_each, base_seed, seed_stride,
            (dir / "starts").string().c_str());
        std::fflush(stdout);

        SteadyClock clock;
        PosixProcessLauncher launcher(true);
        const std::string program = own_program_dir() + "korvo";
        // The runs after the starts (polish, analysis, best candidate); the
        // served runs it keeps carry a rehearsal over to the polish.
        const EvaluatorOptions run_options = evaluator_options(options);
        const std::unique_ptr<Evaluator> evaluator =
            batch_evaluator(states_of(tests), launcher, clock, run_options);
        // False when the polish is switched off or had ended in the run being continued; a
        // rehearsal would then have nothing to prepare.
        const bool polish_left =
            options.polish && !(options.resume && step_ended(options.ga_path, EndedStep::search_and_polish));
        // The start last polished in rehearsal; starts.size() stands for none yet.
        std::size_t rehearsed = starts.size();
        std::size_t next = 0;
        // Each round fills the free places, waits, looks for a stop request, collects the children
        // that ended and may rehearse. Every start raises finished exactly once, either before the
        // loop or when its child is collected, so the loop ends when all are accounted for.
        while (finished < starts.size()) {
            std::vector<int> running;
            for (const Start& s : starts)
                if (s.child != 0 && !s.done) running.push_back(s.child);
            // next only moves forward, so each start is considered once and a failed one is not
            // launched again in this run.
            while (static_cast<int>(running.size()) < side_by_side && next < starts.size()) {
                Start& s = starts[next++];
                if (s.done) continue;
                LaunchRequest request;
                request.program = program;
                request.args = child_arguments(options, s, jobs_each);
                request.work_dir = s.folder;
                request.log_path = s.log;
                std::string error;
                s.child = launcher.start(request, error);
                if (s.child == 0) throw KorvoError(error);
                s.started = clock.now_seconds();
                running.push_back(s.child);
                std::printf("Start %d: seed %lld, running (its output: %s)\n", s.number, s.seed,
                            s.log.c_str());
                std::fflush(stdout);
            }
            launcher.wait_any(running, 500);
            // Looked at before the ended children are collected, so a child that ended because of
            // the stop gets no done marker and is continued later.
            if (const int signal_number = stop_signal())
                return stop_starts(starts, launcher, dir, signal_number);
            for (Start& s : starts) {
                if (s.child == 0 || s.done || launcher.status(s.child) == ChildStatus::running) continue;
                s.done = true;
                ++finished;
                s.exit_code = launcher.exit_code(s.child);
                s.seconds = clock.now_seconds() - s.started;
                // A best file that is missing or damaged makes this start a failure without ending
                // the others.
                try {
                    s.best = read_best_file(best_file_of(s));
                    // The exit code must be 0 as well, because a best file may exist from before
                    // the child failed.
                    s.has_best =
                        s.exit_code == 0 && s.best.values >= material_values && s.best.objective > 0.0;
                } catch (const KorvoError&) {
                    s.has_best = false;
                }
                // A failed start gets no marker, so --continue launches it again.
                if (s.has_best) write_text(done_marker(s), "ended\n");
                std::printf(
                    "Start %d: %s after %.0f s\n", s.number,
                    s.has_best
                        ? ("objective " + fixed(s.best.objective, 4)).c_str()
                        : ("failed (exit " + std::to_string(s.exit_code) + ", see " + s.log + ")").c_str(),
                    s.seconds);
                std::fflush(stdout);
            }
            // The last starts leave cores idle: the best start so far is
            // polished in rehearsal on them. Nothing is printed or written;
            // the served runs the evaluator keeps answer the real polish at
            // once when that start stays the best (the polish is the same
            // from the same start), and cost nothing but idle cores when
            // another start ends better.
            int still_running = 0;
            for (const Start& s : starts) still_running += s.child != 0 && !s.done ? 1 : 0;
            // Rehearses only when no start waits for a place and fewer are running than there are
            // cores. With 4 cores and 4 starts that means from the first end until the last start
            // has ended.
            if (polish_left && next >= starts.size() && still_running > 0 && still_running < cores) {
                std::size_t leader = starts.size();
                for (std::size_t k = 0; k < starts.size(); ++k)
                    if (starts[k].has_best &&
                        (leader == starts.size() || starts[k].best.objective > starts[leader].best.objective))
                        leader = k;
                // The same leader is not rehearsed twice, but a start that ends later with a
                // higher objective is rehearsed in its turn. The loop stands still meanwhile, and
                // children that end are collected afterwards.
                if (leader != starts.size() && leader != rehearsed) {
                    rehearsed = leader;
                    ParameterSet from{};
                    for (std::size_t v = 0; v < max_parameters; ++v) from[v] = starts[leader].best.parameters[v];
                    const PolishOutcome rehearsal =
                        polish_and_widen(tests, *evaluator, from, options.polish_runs, generations, true);
                    if (rehearsal.stop_signal != 0) {
                        // The evaluator's folders go first, then the starts still running are
                        // asked to stop; both kinds of run are under way at this point.
                        evaluator->remove_job_folders();
                        return stop_starts(starts, launcher, dir, rehearsal.stop_signal);
                    }
                }
            }
        }

        // The comparison is strict, so among equal objectives the start with the lowest number
        // wins, whatever the order in which they ended.
        std::size_t best = starts.size();
        for (std::size_t k = 0; k < starts.size(); ++k)
            if (starts[k].has_best &&
                (best == starts.size() || starts[k].best.objective > starts[best].best.objective))
                best = k;
        print_starts(starts, free, best);
        if (best == starts.size()) {
            std::fprintf(stderr, "korvo: no start found a candidate above the failure threshold\n");
            // 4 is the code when the starts merely found nothing. A positive code other than 4
            // from a child takes its place, as it tells more about the cause; with several, the
            // last start's is kept.
            int code = 4;
            for (const Start& s : starts)
                if (s.exit_code > 0 && s.exit_code != 4) code = s.exit_code;
            return code;
        }
        const Start& winner = starts[best];
        const std::string& ga = options.ga_path;
        // Steps that ended in an earlier run are not run again (a second
        // best-of-starts record, a polish from its own polished point).
        const bool searched = options.resume && step_ended(ga, EndedStep::search_and_polish);
        const bool analysis_left = options.identifiability && !step_ended(ga, EndedStep::identifiability);
        if (!(options.resume && step_ended(ga, EndedStep::best_of_starts))) {
            // The record is appended before the step is marked, so a marker always has its record
            // in the best file.
            append_best_record(first.names.BestName, generations, winner.best.objective,
                               winner.best.parameters, first.NVariabs);
            mark_step_ended(ga, EndedStep::best_of_starts);
            std::printf("Best of %d starts: start %d, appended to %s\n", options.starts, winner.number,
                        first.names.BestName.c_str());
            std::fflush(stdout);
        }

        ParameterSet values{};
        for (std::size_t v = 0; v < max_parameters; ++v) values[v] = winner.best.parameters[v];
        double objective = winner.best.objective;
        // The winner's own values date from before the full polish, so a run continued after that
        // polish takes the record in the main best file instead.
        if (searched) {
            const BestRecord record = read_best_file(first.names.BestName);
            for (std::size_t v = 0; v < max_parameters; ++v) values[v] = record.parameters[v];
            objective = record.objective;
            if (!analysis_left) {
                std::printf("The identification has ended: its starts, polish and analysis ended in the "
                            "earlier run, so there is nothing to continue, and no file was changed (--best "
                            "runs its best candidate again; --fresh starts afresh)\n");
                print_best_values(objective, values.data(), first.NVariabs);
                return 0;
            }
        }
        Evaluator& runner = *evaluator;
        // No start is running any more, so the runs from here on may use all the jobs.
        runner.options().jobs = options.jobs;
        // A stop request after the starts: the runs under way are ended and
        // their folders removed; what had ended is kept for --continue.
        auto stopped_in = [&](const char* step, int signal_number) {
            runner.remove_job_folders();
            return report_interruption(signal_number, ga, false, step);
        };
        // Each start polished briefly; the best start's candidate is taken on
        // to the full polish a single search gets.
        if (options.polish && !searched) {
            const PolishOutcome polished =
                polish_and_widen(tests, runner, values, options.polish_runs, generations);
            if (polished.stop_signal != 0) return stopped_in("polish", polished.stop_signal);
            if (polished.improved) {
                values = polished.values;
                objective = polished.objective;
            }
            // The other successful starts, highest objective first, cut to runner_up_starts. If
            // start 2 won and starts 1, 3 and 4 reached 0.7, 0.9 and 0.8, the order is 3, 4, 1.
            // Equal ones keep the order of their numbers.
            std::vector<std::size_t> order;
            for (std::size_t k = 0; k < starts.size(); ++k)
                if (k != best && starts[k].has_best) order.push_back(k);
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return starts[a].best.objective > starts[b].best.objective;
            });
            if (order.size() > static_cast<std::size_t>(runner_up_starts)) order.resize(runner_up_starts);
            std::vector<ParameterSet> runner_ups;
            for (std::size_t k : order) {
                ParameterSet p{};
                for (std::size_t v = 0; v < max_parameters; ++v) p[v] = starts[k].best.parameters[v];
                runner_ups.push_back(p);
            }
            // The ranges are read from the file again here and before the hops, because the polish
            // before may have widened and recorded them; those read at the start of the run could
            // exclude the current values.
            const HopOutcome others = polish_runner_ups(tests, runner, values, objective, runner_ups,
                                                        current_search_ranges(ga), generations);
            if (others.stop_signal != 0) return stopped_in("polish of the runner-up starts", others.stop_signal);
            if (others.improved) {
                values = others.values;
                objective = others.objective;
            }
            const HopOutcome hopped = hop_between_basins(tests, runner, values, objective,
                                                         current_search_ranges(ga), generations);
            if (hopped.stop_signal != 0) return stopped_in("hops between basins", hopped.stop_signal);
            if (hopped.improved) {
                values = hopped.values;
                objective = hopped.objective;
                // The hop's answer may sit at a bound the data set drew.
                const PolishOutcome widened =
                    polish_and_widen(tests, runner, values, options.polish_runs, generations);
                if (widened.stop_signal != 0) return stopped_in("polish", widened.stop_signal);
                if (widened.improved) {
                    values = widened.values;
                    objective = widened.objective;
                }
            }
        }
        // Marked once all of the polish steps are through, and also when the polish is switched
        // off. A stop in any of them has returned before this line, so --continue enters the
        // polish again.
        if (!searched) mark_step_ended(ga, EndedStep::search_and_polish);
        std::printf("Done!\n");
        print_best_values(objective, values.data(), first.NVariabs);
        report_values_at_bounds(options.ga_path, values.data());
        std::printf("%s", flow_liquefaction_remarks(options.experimental_paths).c_str());
        std::fflush(stdout);
        if (!options.plot_path.empty() && plot_writer != nullptr) {
            // The curves of the best candidate, as the last run left them.
            try {
                // The callback does nothing because the pictures are drawn from the tests' states,
                // not from the result handed to it. Without this run the states could show the
                // curves of another candidate.
                runner.run({values}, [](std::size_t, const CandidateResult&) {});
            } catch (const StopRequest& stop) {
                return stopped_in("run of the best candidate", stop.signal_number);
            }
            for (const SeriesTest& t : tests) {
                // Several tests need a picture each, named by label, or each would overwrite the
                // one before.
                const std::string path =
                    tests.size() > 1 ? picture_of_test(options.plot_path, t.label) : options.plot_path;
                std::string error;
                if (!plot_writer(*t.state, path, error)) {
                    std::fprintf(stderr, "korvo: %s: %s\n", path.c_str(), error.c_str());
                    return 1;
                }
                std::printf("Picture of test %s: %s\n", t.label.c_str(), path.c_str());
            }
        }
        if (analysis_left) {
            IdentifiabilityOptions analysis;
            analysis.profile = options.profile;
            // The analysis gets every successful start's answer beside the final values.
            for (const Start& s : starts)
                if (s.has_best) analysis.starts.push_back({s.best.objective, s.best.parameters});
            try {
                // Marked only when the analysis reports success, so one that did not succeed is
                // still due on --continue.
                if (report_identifiability(tests, runner, values, nullptr, analysis))
                    mark_step_ended(ga, EndedStep::identifiability);
            } catch (const StopRequest& stop) {
                return stopped_in("identifiability analysis", stop.signal_number);
            }
        }
        // Done after the last use of the evaluator, as the pictures and the analysis still run
        // candidates with it.
        runner.remove_job_folders();
        if (tests.size() > 1) print_joint_summary(options);
        return 0;
    } catch (const KorvoError& error) {
        std::fprintf(stderr, "korvo: %s\n", error.what());
        return 1;
    }
}

} // namespace korvo
