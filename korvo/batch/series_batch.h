// What the batch mode adds for a series of tests of one material (repeated
// --exp/--fem pairs, the i-th --fem belonging to the i-th --exp): the checks
// that pair each measured test with its own solver input, a picture per
// test, and the identifiability analysis that follows an identification or
// a best-candidate run. The identification itself is the coordinator's one
// loop (core/korvo.h): every candidate is simulated for every test, each with
// its own solver files, up to --jobs runs side by side; a candidate whose run
// fails for any test scores 0; the objective is 1 / (q_mean * mean_t raw_t /
// q_t) (objective.h). Objectives are written in candidate order, so --seed
// repeats an identification byte for byte for any --jobs.
#pragma once

#include "batch_mode.h"
#include "evaluator.h"
#include "identifiability_run.h"

#include <string>
#include <vector>

namespace korvo {

// Solver runs (per test) the polish may make at most, per free parameter plus
// one (--polish-runs). On real sands a polish of 16 stopped at its cap while
// the objective still rose, and left the residual angle of a test that
// softens to its end 5 degrees apart between seeds; with 64 the polishes
// ended by their tolerance after 250 to 700 runs and the seeds agreed within
// 0.1 degree. Each of several starts polishes with the shorter cap, so that
// the starts keep most of the search's runs.
constexpr int polish_points_per_parameter = 64;
constexpr int start_polish_points_per_parameter = 16;
// Iterations of the minimiser: enough for the cap not to be cut short by them.
constexpr int polish_iterations = 60;

struct SeriesBatchOptions {
    std::vector<std::string> experimental_paths, solver_paths;
    std::string ga_path, plot_path, profile;
    bool effective = false, volumetric = false, resume = false, best = false, identifiability = true;
    bool fresh = false; // archive an identification that has begun, instead of refusing
    bool polish = true; // --no-polish: false
    bool serve = true;  // --no-serve: false
    int starts = 1;     // --starts K
    // --polish-runs N: the polish's cap, solver runs per free parameter plus
    // one (and per test); the default is polish_points_per_parameter.
    int polish_runs = polish_points_per_parameter;
    long long seed = -1;
    double timeout_seconds = 600.0;
    int jobs = 1;
};

// The evaluator options of a command's runs after the search (the polish,
// the analysis, the best candidate's run): its jobs, time limit and servers.
EvaluatorOptions evaluator_options(const SeriesBatchOptions& options);

// The checks a single test gets before anything runs (the mesh against the
// measured specimen), for every test, and the pairing of each measured test
// with its own solver input (the confining stresses of the first measured
// row and of the input agree within 5 %; an oedometer test has none), and
// drained tests beside undrained ones only with the effective-stress option.
// "" when all pass, else the reason naming the files.
std::string series_mismatch(const std::vector<const KorvoState*>& tests);

// A series of drained and undrained tests, told apart by their measured
// pore pressure: one parameter set gives every test the same pore-fluid
// stiffness Kw, which is 0 for a drained test and large for an undrained
// one, so that without the effective-stress analysis one of them is
// simulated under the wrong drainage. "" when the tests agree, else the
// reason naming a test of each kind.
std::string series_drainage_mismatch(const std::vector<const KorvoState*>& tests);

// The --plot picture of every test: for one test at plot_path, for several
// at picture_of_test(plot_path, label) with a line naming it. False after a
// message when one cannot be written.
bool draw_pictures(const std::vector<const KorvoState*>& tests, const std::string& plot_path,
                   PlotWriter plot_writer);

// The identifiability analysis alone, around the last record of the engine's
// best file (after a single test's identification or best run): made, not
// made (after a message), or ended by a stop request (its runs ended and
// their folders removed; stop_signal() gives the signal). With `result`, the
// findings are handed back too; `starts` are the starts of a several-start
// identification whose spread joins the verdicts.
enum class AnalysisEnd { made, not_made, stopped };
AnalysisEnd run_identifiability_after(const SeriesBatchOptions& options,
                                      IdentifiabilityReport* result = nullptr,
                                      const std::vector<StartResult>& starts = {});

// The identification's result as printed at its end: "Best objective: X",
// then the 18 values with their names.
// values: as many as the GA file holds (count; 18 unless it searches the
// optional laws too).
void print_best_values(double objective, const double* values, int count = material_values);

// The picture of test `label` when a series draws one per test:
// "fit.png" -> "fit.A.png", "fit.svg" -> "fit.A.svg" (a name without a
// picture's suffix gets ".png").
std::string picture_of_test(const std::string& plot_path, const std::string& label);

} // namespace korvo
