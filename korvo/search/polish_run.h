// The polish as the batch mode runs it: after the genetic search, a bounded
// least-squares refinement (core/least_squares_polish.h) of the free
// parameters from the last record of the engine's best file, on the weighted
// residuals that the objective sums over every test of a series (the
// effective-stress and volumetric quantities included when scored). Each
// point's runs for every test, and the Jacobian's points, go side by side up
// to --jobs. A polished candidate that scores higher than the search's best
// is appended to the engine's best file as one more record, so that the
// printed parameters, --best, The Best, --collect and the identifiability
// analysis all see it; otherwise the file is left as the engine wrote it.
#pragma once

#include "evaluator.h"
#include "range_widening.h"
#include "series_batch.h"
#include "series_tests.h"

#include <string>

namespace korvo {

// The caps (polish_points_per_parameter, start_polish_points_per_parameter,
// polish_iterations) are set beside the batch options in series_batch.h.

// A polish that its cap ended with the objective still rising by more than
// continuation_gain (a share) goes on from its end, at most
// polish_continuations times (polish_and_widen).
constexpr int polish_continuations = 2;
constexpr double continuation_gain = 0.05;

struct PolishOutcome {
    bool ran = false;      // false: nothing to polish, or the start could not be simulated
    bool improved = false; // the polished candidate was appended to the best file
    double objective_before = 0.0, objective = 0.0;
    ParameterSet values{};
    // The polished point and its objective whether or not it was appended
    // (0: the polish did not end at a point that simulated).
    ParameterSet reached{};
    double reached_objective = 0.0;
    int solver_runs = 0;
    bool capped = false; // the cap on runs ended it (polish_least_squares)
    // A stop request (its signal) ended the polish early: its runs were
    // ended, nothing was appended, and the search's best stands.
    int stop_signal = 0;
};

// Polishes `best` (the search's best candidate) with the tests and runner of
// an identification; prints progress lines. Never throws: a failure is
// reported and leaves the search's best, and a stop request ends the polish
// with its signal in the outcome.
// record_generation: the generation written with an appended record; -1
// takes the engine's environment file's (a folder without one, as after
// several starts, gives it).
// ranges: the search ranges to polish in (nullptr: the GA file's).
// rehearsal: the same runs in the same order, with nothing printed and no
// file written (the served runs the evaluator keeps then answer the real
// polish at once; see several_starts.cpp).
// append_above: the polished candidate is appended (and improved set) only
// when it scores above this too, so that a polish from a point away from the
// answer (basin_hopping.h) never appends a worse answer.
PolishOutcome polish_best_candidate(std::vector<SeriesTest>& tests, Evaluator& runner,
                                    const ParameterSet& best,
                                    int points_per_parameter = polish_points_per_parameter,
                                    int record_generation = -1, const SearchRanges* ranges = nullptr,
                                    bool rehearsal = false, double append_above = 0.0);

// The polish after a search and the widenings after it (range_widening.h):
// polishes `best` (the last record of the best file) unless the record of
// widened ranges says that polish has ended, then widens the ranges where
// the answer sits at a bound the data set drew and polishes again from the
// answer, until no value sits at such a bound or max_range_widenings have
// ended. Each widening is printed and recorded in GA/NAME.widened. The
// outcome's values and objective are the answer (the best file's last
// record); improved: a record was appended; stop_signal as for the polish.
// rehearsal as above: the answer of each polish is taken as the best file
// would hold it.
PolishOutcome polish_and_widen(std::vector<SeriesTest>& tests, Evaluator& runner, const ParameterSet& best,
                               int points_per_parameter, int record_generation = -1, bool rehearsal = false);

// The same after a single test's identification: loads the test(s) named in
// the options and polishes the last record of the engine's best file, with
// the options' cap (polish_runs).
PolishOutcome polish_after_search(const SeriesBatchOptions& options);

// Appends one record to the engine's best file in the engine's own layout:
// the header line "  Itr    Objective      Phenots", then "%5d %12.5f" with
// the generation and objective and " %12.5f" for each of the first `count`
// parameters (the GA file's variables). Raises KorvoError naming the file
// when it cannot be written.
void append_best_record(const std::string& path, int generation, double objective, const ParameterSet& values,
                        int count = material_values);

} // namespace korvo
