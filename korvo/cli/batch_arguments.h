// What the command line of the batch mode asks for: the hand-over from
// reading the options (batch_options.h) to running the identification
// (batch_mode.h).
#pragma once

#include "series_batch.h"

#include <string>
#include <vector>

namespace korvo {

struct BatchArguments {
    std::string exp, fem, ga, plot;
    std::string report; // --report FILE.html|.pdf
    // Every --exp and --fem in order: several pairs make a series of tests.
    std::vector<std::string> exps, fems;
    std::string profile; // --profile NAME
    bool identifiability = true;
    bool effective = false, resume = false, best = false;
    bool fresh = false; // start afresh, the earlier run's files archived first
    bool volumetric = false;
    bool polish = true;                            // --no-polish: false
    bool serve = true;                             // --no-serve: false
    int starts = 1;                                // --starts K
    int polish_runs = polish_points_per_parameter; // --polish-runs N
    long long seed = -1;
    double timeout = 600.0;
    int jobs = 0; // 0: one per available core
    // The command as typed, program first: the report's header shows it, and
    // the report's run of the best candidate repeats it with --best.
    std::vector<std::string> command;
};

} // namespace korvo
