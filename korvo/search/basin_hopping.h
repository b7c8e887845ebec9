// Hops from the polished answer of several starts to neighbouring basins of
// the objective.
//
// Without a peak the dilatancy is psif times the mobilised friction up to
// kf2, then linear to psir at kf3. On an undrained test the pore pressure is
// the trace of that contractive dilatancy, and the objective holds several
// local optima of its shape, where psif trades with the friction's hardening
// (phi0, kf1) and the stiffness. Levenberg-Marquardt stops in the first it
// meets, and which one that is moves with the seed. Worst, kf2 often ends at
// the top of its range, where it meets kf3's: the dilatancy then turns
// abruptly at kf3 and the polish has no gradient to move kf2 down, while an
// early turn (kf2 a few hundredths of a percent) fits the dip and climb of
// the deviator far better.
//
// The hops are the answer with (kf2, psif) set to each point of a small
// grid: kf2 as it is and near the bottom of its range, psif as it is and a
// share of its range either side. Each hop is polished with the short cap
// of one start; the best polished hop, when it scores above the answer, is
// polished again with the full cap and taken, and the hops begin again from
// it (at most hop_rounds rounds). The grid is fixed, so the same answer gives
// the same hops for every seed.
#pragma once

#include "polish_run.h"

namespace korvo {

// kf2 near the bottom of its range (share of its width above the bottom),
// and the move of psif either side, as a share of its range.
constexpr double hop_kf2_share = 0.03;
constexpr double hop_psif_share = 0.25;
// Rounds: a taken hop is hopped from again, at most this many times in all.
constexpr int hop_rounds = 2;

struct HopOutcome {
    bool improved = false; // a record was appended to the best file
    double objective = 0.0;
    ParameterSet values{};
    int solver_runs = 0;
    int stop_signal = 0; // a stop request ended the hops (nothing half-written)
};

// The hop points of `answer` in `ranges`: none when the friction has a peak
// or neither kf2 nor psif is free. Each lies inside the ranges.
std::vector<ParameterSet> hop_points(const ParameterSet& answer, const SearchRanges& ranges);

// The other basins the starts found: each of the runner-up starts (up to
// runner_up_starts, best first) is polished with the full cap from its own
// best, in ranges widened to hold it, and taken when it scores above the
// answer. Which start comes out best is a lottery among starts that stopped
// at their short polish's cap, so a runner-up may lie in a better basin.
// Five: on an extension test two left one seed 4 % below the others, five
// brought the three within 0.3 %, for about a quarter more solver time.
constexpr int runner_up_starts = 5;
HopOutcome polish_runner_ups(std::vector<SeriesTest>& tests, Evaluator& runner, const ParameterSet& answer,
                             double objective, const std::vector<ParameterSet>& runner_ups,
                             const SearchRanges& ranges, int record_generation);

// Runs the hops from `answer` (objective `objective`) in `ranges`; prints a
// line per hop. The outcome's values and objective are the answer after the
// hops (the given one when no hop scored higher).
HopOutcome hop_between_basins(std::vector<SeriesTest>& tests, Evaluator& runner, const ParameterSet& answer,
                              double objective, const SearchRanges& ranges, int record_generation);

} // namespace korvo
