// The batch mode for a series of tests of one material (repeated --exp/--fem
// pairs, the i-th --fem belonging to the i-th --exp), and the identifiability
// analysis that follows an identification or a best-candidate run.
//
// Every candidate is simulated for every test, each with its own solver
// files, up to --jobs runs side by side; a candidate whose run fails for any
// test scores 0; the objective is 1 / (q_mean * mean_t raw_t / q_t)
// (test_error.h). Objectives are written in candidate order, so --seed
// repeats an identification byte for byte for any --jobs.
#pragma once

#include "batch_mode.h"

#include <string>
#include <vector>

namespace korvo {

struct SeriesBatchOptions {
    std::vector<std::string> experimental_paths, solver_paths;
    std::string ga_path, plot_path, profile;
    bool effective = false, volumetric = false, resume = false, best = false, identifiability = true;
    bool fresh = false; // archive an identification that has begun, instead of refusing
    bool polish = true; // --no-polish: false
    int starts = 1;     // --starts K
    long long seed = -1;
    double timeout_seconds = 600.0;
    int jobs = 1;
};

// The identification (or, with best, the run of the best candidate) of a
// series; returns the exit code.
int run_series_batch(const SeriesBatchOptions& options, PlotWriter plot_writer);

// The identifiability analysis alone, around the last record of the engine's
// best file (after a single test's identification or best run); returns
// false when it could not be made.
bool run_identifiability_after(const SeriesBatchOptions& options);

// The picture of test `label` when a series draws one per test:
// "fit.png" -> "fit.A.png".
std::string picture_of_test(const std::string& plot_path, const std::string& label);

} // namespace korvo
