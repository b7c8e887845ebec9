/*
 * Looks for a higher objective than a given answer by restarting the polish elsewhere: from the
 * bests of other starts, or from fixed moves of kf2 and psif. Both public searches begin with the
 * given answer in their outcome and replace it only when a polish improves on it, so the caller
 * gets a usable answer in either case. Solver runs add up across polishes, including one that a
 * stop ended. A stop signal ends the loops at once and is passed up in the outcome.
 */
#include "basin_hopping.h"

#include "friction_without_peak.h"
#include "number_text.h"
#include "series_batch.h"

#include <cmath>
#include <cstdio>

namespace korvo {

namespace {

// Counts a polish's runs and takes its answer when it scores higher; false
// when a stop ended it (the stop is then the outcome's).
bool take_polish(HopOutcome& outcome, const PolishOutcome& polish) {
    // Counted before the stop is looked at, so that the runs of an interrupted polish are not
    // lost.
    outcome.solver_runs += polish.solver_runs;
    if (polish.stop_signal != 0) {
        outcome.stop_signal = polish.stop_signal;
        return false;
    }
    if (polish.improved) {
        outcome.improved = true;
        outcome.values = polish.values;
        outcome.objective = polish.objective;
    }
    return true;
}

// Zero-based positions in both ParameterSet and SearchRanges.
constexpr std::size_t kf2_value = 7, psif_value = 16;

// A value is held fixed when its range has equal ends or when the ranges are too short to include
// it.
bool is_free(const SearchRanges& ranges, std::size_t v) {
    return v < ranges.size() && ranges[v].second > ranges[v].first;
}

double inside(double x, const std::pair<double, double>& range) {
    return std::fmin(range.second, std::fmax(range.first, x));
}

} // namespace

std::vector<ParameterSet> hop_points(const ParameterSet& answer, const SearchRanges& ranges) {
    std::vector<ParameterSet> points;
    if (!has_no_peak(answer[phip_value])) return points;
    const bool kf2_free = is_free(ranges, kf2_value), psif_free = is_free(ranges, psif_value);
    if (!kf2_free && !psif_free) return points;
    // The answer's own value comes first in each list, so a value that is not free stays put while
    // the other one moves. With both free the grid has at most 2 x 3 points, and 5 once the answer
    // itself is left out.
    std::vector<double> kf2s = {answer[kf2_value]}, psifs = {answer[psif_value]};
    if (kf2_free) {
        const auto& r = ranges[kf2_value];
        const double early = r.first + hop_kf2_share * (r.second - r.first);
        // Not when kf2 turns that early already.
        if (answer[kf2_value] > r.first + 2.0 * hop_kf2_share * (r.second - r.first)) kf2s.push_back(early);
    }
    if (psif_free) {
        const auto& r = ranges[psif_value];
        const double move = hop_psif_share * (r.second - r.first);
        for (double x : {answer[psif_value] - move, answer[psif_value] + move}) {
            const double y = inside(x, r);
            // Drops a move that the range cuts to half or less. With a range of 0 to 1 the move is
            // 0.25: from 0.9 the upper point is cut to 1.0, only 0.1 away, and is dropped, while
            // 0.65 stays.
            if (std::fabs(y - answer[psif_value]) > 0.5 * move) psifs.push_back(y);
        }
    }
    for (double kf2 : kf2s)
        for (double psif : psifs) {
            // Exact comparison works here because the first entries are plain copies of the
            // answer.
            if (kf2 == answer[kf2_value] && psif == answer[psif_value]) continue;
            ParameterSet p = answer;
            p[kf2_value] = kf2;
            p[psif_value] = psif;
            points.push_back(p);
        }
    return points;
}

namespace {

// One round: the hops of the answer, the best of them polished to its end
// when it already scores above the answer.
HopOutcome hop_round(std::vector<SeriesTest>& tests, Evaluator& runner, const ParameterSet& answer,
                     double objective, const SearchRanges& ranges, int record_generation, int round) {
    HopOutcome outcome;
    outcome.values = answer;
    outcome.objective = objective;
    const std::vector<ParameterSet> points = hop_points(answer, ranges);
    PolishOutcome best_hop;
    for (std::size_t h = 0; h < points.size(); ++h) {
        std::printf("Hop %zu of %zu (round %d of at most %d): the polish starts from the answer with kf2 = %s "
                    "and psif = %s\n",
                    h + 1, points.size(), round, hop_rounds, fixed(points[h][kf2_value], 3).c_str(),
                    fixed(points[h][psif_value], 3).c_str());
        std::fflush(stdout);
        // Nothing is appended before the best hop is known and polished.
        const PolishOutcome hop = polish_best_candidate(tests, runner, points[h], start_polish_points_per_parameter,
                                                        record_generation, &ranges, false, HUGE_VAL);
        outcome.solver_runs += hop.solver_runs;
        // A stop gives up the whole round: the best hop so far is not polished further and the
        // answer is returned unchanged.
        if (hop.stop_signal != 0) {
            outcome.stop_signal = hop.stop_signal;
            return outcome;
        }
        if (hop.ran && hop.reached_objective > best_hop.reached_objective) best_hop = hop;
    }
    // Written as a negation so that a NaN score also leaves the answer standing.
    if (!(best_hop.reached_objective > objective)) {
        std::printf("Hops: none scores above the answer's %s; the answer stands\n", fixed(objective, 4).c_str());
        std::fflush(stdout);
        return outcome;
    }
    std::printf("Hops: the best hop scores %s against the answer's %s; it is polished with the full cap\n",
                fixed(best_hop.reached_objective, 4).c_str(), fixed(objective, 4).c_str());
    std::fflush(stdout);
    // Goes on from the point the short polish reached, not from the hop's starting point, and now
    // has the answer's objective to beat.
    const PolishOutcome full = polish_best_candidate(tests, runner, best_hop.reached, polish_points_per_parameter,
                                                     record_generation, &ranges, false, objective);
    take_polish(outcome, full);
    return outcome;
}

} // namespace

HopOutcome polish_runner_ups(std::vector<SeriesTest>& tests, Evaluator& runner, const ParameterSet& answer,
                             double objective, const std::vector<ParameterSet>& runner_ups,
                             const SearchRanges& ranges, int record_generation) {
    HopOutcome outcome;
    outcome.values = answer;
    outcome.objective = objective;
    for (std::size_t k = 0; k < runner_ups.size(); ++k) {
        const ParameterSet& from = runner_ups[k];
        // A fresh copy for each runner-up, so one widening does not carry over to the next. Only
        // free ranges widen: 2 to 5 with a start at 6 becomes 2 to 6, while a fixed value keeps
        // its equal ends.
        SearchRanges holding = ranges;
        for (std::size_t v = 0; v < holding.size() && v < from.size(); ++v)
            if (holding[v].second > holding[v].first)
                holding[v] = {std::fmin(holding[v].first, from[v]), std::fmax(holding[v].second, from[v])};
        std::printf("Runner-up %zu of %zu: the polish starts from its best\n", k + 1, runner_ups.size());
        std::fflush(stdout);
        const PolishOutcome polished = polish_best_candidate(tests, runner, from, polish_points_per_parameter,
                                                             record_generation, &holding, false, outcome.objective);
        if (!take_polish(outcome, polished)) return outcome;
    }
    return outcome;
}

HopOutcome hop_between_basins(std::vector<SeriesTest>& tests, Evaluator& runner, const ParameterSet& answer,
                              double objective, const SearchRanges& ranges, int record_generation) {
    HopOutcome outcome;
    outcome.values = answer;
    outcome.objective = objective;
    for (int round = 1; round <= hop_rounds; ++round) {
        const HopOutcome step =
            hop_round(tests, runner, outcome.values, outcome.objective, ranges, record_generation, round);
        outcome.solver_runs += step.solver_runs;
        outcome.stop_signal = step.stop_signal;
        if (step.improved) {
            outcome.improved = true;
            outcome.values = step.values;
            outcome.objective = step.objective;
        }
        // A round without improvement would be followed by the same hops from the same answer, so
        // there is no point in another.
        if (step.stop_signal != 0 || !step.improved) break;
    }
    return outcome;
}

} // namespace korvo
