/*
 * Turns a least-squares minimiser loose on simulated parameter sets and keeps the outcome only
 * where the objective really rose. One polish scores the start, hands the minimiser an evaluator
 * backed by a table of the sets already scored, then judges the end point by objective rather than
 * by cost. A driver above it chains polishes: a first one, more in widened ranges, then more where
 * the cap cut a climb short. It writes the state of that chain to the widened-ranges record after
 * each finished polish, so a stopped run resumes there. Stop requests travel in the outcome, not
 * as exceptions.
 */
#include "polish_run.h"

#include "engine_files.h"
#include "evaluator.h"
#include "file_names.h"
#include "identifiability.h"
#include "identifiability_run.h"
#include "korvo_error.h"
#include "least_squares_polish.h"
#include "number_text.h"
#include "parameter_names.h"
#include "posix_platform.h"
#include "text_scanner.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace korvo {

namespace {

using PointKey = std::vector<long long>;

// Whole multiples of the resolution make an exact map key where the doubles themselves might
// differ in the last bit: at a resolution of 0.001, both 0.3 and 0.30000000000000004 give 300. The
// held parameters are part of the key too.
PointKey key_of(const ParameterSet& set) {
    PointKey key;
    for (double v : set) key.push_back(std::llround(v / trial_input_resolution));
    return key;
}

// What one parameter set scored, kept so that no set is simulated twice.
struct Scored {
    // Stays false in an entry that a lookup created for a set that was not run, so such a set
    // reads as a failed simulation.
    bool ok = false;
    double objective = 0.0;
    std::vector<std::vector<double>> blocks; // weighted residuals per test
};

} // namespace

void append_best_record(const std::string& path, int generation, double objective, const ParameterSet& values,
                        int count) {
    std::string text = "  Itr    Objective      Phenots\n";
    // Generation 12 with objective 1.5 gives "   12      1.50000". The record is built whole in
    // memory first, so that one append call writes it.
    char field[64];
    std::snprintf(field, sizeof field, "%5d %12.5f", generation, objective);
    text += field;
    for (int i = 0; i < count && i < max_parameters; ++i) {
        std::snprintf(field, sizeof field, " %12.5f", values[static_cast<std::size_t>(i)]);
        text += field;
    }
    text += "\n";
    // Never half a record at the end of the best file, which --best and
    // --continue read.
    append_file_text(path, text, "append the polished candidate's record");
}

// Needs at least one test, since the file names come from the first. The outcome is filled step by
// step, and the early returns rely on that: its values are the rounded start until an improvement
// is established, so a caller can read them after any return.
PolishOutcome polish_best_candidate(std::vector<SeriesTest>& tests, Evaluator& runner,
                                    const ParameterSet& best_values, int points_per_parameter,
                                    int record_generation, const SearchRanges* given_ranges, bool rehearsal,
                                    double append_above) {
    PolishOutcome outcome;
    const bool say = !rehearsal;
    try {
        const FileNames& names = tests.front().state->names;
        const SearchRanges ranges =
            given_ranges != nullptr ? *given_ranges : read_search_ranges(names.FullGAname);
        // Maps the minimiser's parameters to the set: its i-th value belongs at index free[i]. A
        // range with equal ends holds its parameter, which keeps the start's value throughout.
        std::vector<std::size_t> free;
        for (std::size_t v = 0; v < ranges.size() && v < max_parameters; ++v)
            if (ranges[v].second > ranges[v].first) free.push_back(v);
        ParameterSet best = best_values;
        // The start must lie on the simulator's grid before anything is keyed or run, so that the
        // set scored is the set simulated.
        for (double& v : best) v = round_to_trial_input(v);
        outcome.values = best;
        if (free.empty()) return outcome;
        std::vector<double> peaks;
        for (const SeriesTest& t : tests) peaks.push_back(t.peak);

        // A std::map leaves references to its entries valid when others are added; the reference
        // to the start's score below is held across all the later runs and depends on this.
        std::map<PointKey, Scored> scored;
        std::vector<double> weights;
        double best_seen = 0.0;
        // Simulates the sets not met before, side by side, and keeps them.
        auto run_sets = [&](const std::vector<ParameterSet>& missing) {
            runner.run(missing, [&](std::size_t k, const CandidateResult& o) {
                // The weights come from the first result delivered, which is the start's because
                // it is simulated alone, and then stay fixed. Weights that changed from point to
                // point would make the costs the minimiser compares incomparable.
                if (weights.empty()) weights = residual_weights(o.residuals, peaks);
                Scored s;
                s.objective = o.objective;
                // An objective of zero or below counts as a failed simulation; its blocks are left
                // empty, and the evaluator passes the point on as unusable.
                s.ok = s.objective > 0.0;
                for (std::size_t t = 0; t < o.residuals.size() && s.ok; ++t) {
                    std::vector<double> block;
                    for (double d : o.residuals[t].residuals) block.push_back(weights[t] * d);
                    s.blocks.push_back(block);
                }
                if (s.ok && s.objective > best_seen) best_seen = s.objective;
                scored[key_of(missing[k])] = s;
            });
            // Counts one run per set and test: 4 sets with 3 tests add 12. A stop request thrown
            // by the runner skips this line, so the batch it cut short is not counted.
            outcome.solver_runs += static_cast<int>(missing.size() * tests.size());
        };
        // A stop request ends the runs under way (Evaluator::run) and
        // fails every point after it, so that the minimiser ends at once
        // instead of the request escaping through the library.
        auto simulate = [&](const std::vector<ParameterSet>& sets) {
            if (outcome.stop_signal != 0) return;
            std::vector<ParameterSet> missing;
            for (const ParameterSet& set : sets)
                if (scored.find(key_of(set)) == scored.end()) missing.push_back(set);
            if (missing.empty()) return;
            try {
                run_sets(missing);
            } catch (const StopRequest& stop) {
                outcome.stop_signal = stop.signal_number;
            }
        };
        // Simulated on its own before the minimiser begins, because without a usable start there
        // is nothing to refine. When the minimiser asks for this point its score is already in the
        // table and costs no further solver run.
        simulate({best});
        if (outcome.stop_signal != 0) return outcome;
        const Scored& start = scored[key_of(best)];
        if (!start.ok) {
            if (say) std::printf("Polish: the best candidate's simulation failed; the search's best stands\n");
            return outcome;
        }
        outcome.objective_before = start.objective;

        std::vector<PolishParameter> parameters;
        for (std::size_t v : free)
            parameters.push_back({parameter_short_names[v], best[v], ranges[v].first, ranges[v].second});
        // Builds on the rounded start, so the values of the held parameters are the same in every
        // set the minimiser causes to be run.
        auto set_of = [&](const std::vector<double>& values) {
            ParameterSet set = best;
            for (std::size_t i = 0; i < free.size(); ++i) set[free[i]] = values[i];
            return set;
        };
        PointEvaluator evaluate = [&](const std::vector<std::vector<double>>& points) {
            std::vector<ParameterSet> sets;
            for (const std::vector<double>& p : points) sets.push_back(set_of(p));
            simulate(sets);
            std::vector<PointResiduals> results;
            for (const ParameterSet& set : sets) {
                // After a stop request the sets were not run, and this lookup creates their
                // entries with ok false. The minimiser still gets one result per point, in order,
                // as its evaluator must return.
                const Scored& s = scored[key_of(set)];
                PointResiduals r;
                r.ok = s.ok;
                r.blocks = s.blocks;
                results.push_back(r);
            }
            return results;
        };
        PolishSettings settings;
        settings.resolution = trial_input_resolution;
        // A point and its forward-difference Jacobian take one evaluation plus one per free
        // parameter, so the factor is roughly the number of full iterations paid for. With 10 per
        // parameter and 4 free parameters the cap is 50 points, or 150 solver runs over 3 tests.
        settings.max_points = points_per_parameter * static_cast<int>(free.size() + 1);
        settings.max_iterations = polish_iterations;
        if (say)
            std::printf(
            "Polish: bounded least squares (Levenberg-Marquardt) from the best candidate (objective %s), "
            "%zu free parameters, at most %d solver runs\n",
            fixed(start.objective, 4).c_str(), free.size(),
            settings.max_points * static_cast<int>(tests.size()));
        std::fflush(stdout);
        auto progress = [&](const PolishProgress& p) {
            if (!say) return;
            // The objective shown is the best of all points scored so far, difference points
            // included, so it can be ahead of the point the minimiser stands on.
            std::printf("Polish: iteration %d, best objective %s, %d solver runs\n", p.iteration,
                        fixed(best_seen, 4).c_str(), outcome.solver_runs);
            std::fflush(stdout);
        };
        const PolishResult result = polish_least_squares(parameters, evaluate, settings, progress);
        outcome.objective = start.objective;
        // Checked before the result is read: the failed points that follow a stop request would
        // otherwise pass for an ordinary end of the minimiser.
        if (outcome.stop_signal != 0) return outcome;
        outcome.ran = result.ran;
        outcome.capped = result.capped;
        if (!result.ran) {
            if (say) std::printf("Polish: %s; the search's best stands\n", result.termination.c_str());
            return outcome;
        }
        const ParameterSet polished = set_of(result.values);
        const Scored& end = scored[key_of(polished)];
        // Recorded before the comparison below, so that a caller learns where the polish ended
        // even when the point is not good enough to append.
        if (end.ok) {
            outcome.reached = polished;
            outcome.reached_objective = end.objective;
        }
        // The end must beat both the start and the caller's threshold; a tie appends nothing. With
        // a start of 1.2 and a threshold of 1.5, an end at 1.4 is reported as a gain but not
        // appended.
        if (!(end.ok && end.objective > std::max(start.objective, append_above))) {
            if (!say) {
            } else if (append_above > start.objective && end.ok) {
                std::printf("Polish: objective %s -> %s after %d solver runs; nothing appended\n",
                            fixed(start.objective, 4).c_str(), fixed(end.objective, 4).c_str(),
                            outcome.solver_runs);
            } else {
                std::printf(
                    "Polish: no improvement on objective %s after %d solver runs; the search's best stands\n",
                    fixed(start.objective, 4).c_str(), outcome.solver_runs);
            }
            std::fflush(stdout);
            return outcome;
        }
        // Sets the same fields as a real improvement, so that the caller's decisions on widening
        // and continuing take the same course without a record being written.
        if (rehearsal) {
            outcome.improved = true;
            outcome.objective = end.objective;
            outcome.values = polished;
            return outcome;
        }
        // Appending comes before improved is set: if the write raises an error, the outcome still
        // says that nothing was improved and holds the start's values.
        append_best_record(names.BestName,
                           record_generation >= 0 ? record_generation
                                                  : read_environment_generation(names.GAnameDORN),
                           end.objective, polished, static_cast<int>(ranges.size()));
        outcome.improved = true;
        outcome.objective = end.objective;
        outcome.values = polished;
        std::printf("Polish: objective %s -> %s after %d solver runs (%s); appended to %s\n",
                    fixed(start.objective, 4).c_str(), fixed(end.objective, 4).c_str(), outcome.solver_runs,
                    result.termination.c_str(), bare_name(names.BestName).c_str());
        if (result.covariance_singular)
            std::printf("Polish: at the polished point some combination of the free parameters does not "
                        "change the fit: the data do not determine them all (the identifiability table "
                        "says which)\n");
        std::fflush(stdout);
        return outcome;
    } catch (const KorvoError& error) {
        if (say) std::fprintf(stderr, "korvo: polish: %s; the search's best stands\n", error.what());
        return outcome;
    }
}

namespace {

// A value as the best file's record holds it ("%12.5f").
double as_recorded(double value) {
    // Goes through the text itself to get the very double a reader of the record would: 12.345678
    // becomes 12.34568.
    char text[64];
    std::snprintf(text, sizeof text, "%12.5f", value);
    return std::strtod(text, nullptr);
}

} // namespace

// The work runs in three stages: the first polish, the widenings, the continuations. The record is
// updated only after a polish has ended without a stop request, so a later run repeats the
// interrupted polish and skips the finished ones.
PolishOutcome polish_and_widen(std::vector<SeriesTest>& tests, Evaluator& runner, const ParameterSet& best,
                               int points_per_parameter, int record_generation, bool rehearsal) {
    PolishOutcome outcome;
    outcome.values = best;
    try {
        const FileNames& names = tests.front().state->names;
        const std::string& ga = names.FullGAname;
        WidenedRanges record = read_widened_ranges(ga);
        // Whether a polish was ended by its cap while the objective still
        // rose: then it goes on (below).
        auto still_rising = [](const PolishOutcome& p) {
            // The gain is measured from this polish's own start, not from the first of the chain.
            // With a gain of 0.05, a capped polish from 1.00 to 1.06 still rises, and one that
            // ends at 1.04 does not.
            return p.improved && p.capped && p.objective > (1.0 + continuation_gain) * p.objective_before;
        };
        if (!record.present) {
            // The best of several starts may lie in a range its own start
            // widened: the polish begins in ranges that hold it.
            SearchRanges ranges = read_search_ranges(ga);
            // A range of 20 to 30 with a best value of 33 becomes 20 to 33. Ranges with equal ends
            // are left alone, since stretching one would free a parameter that is meant to be
            // held.
            for (std::size_t v = 0; v < ranges.size() && v < best.size(); ++v)
                if (ranges[v].second > ranges[v].first)
                    ranges[v] = {std::min(ranges[v].first, best[v]), std::max(ranges[v].second, best[v])};
            outcome = polish_best_candidate(tests, runner, best, points_per_parameter, record_generation,
                                            &ranges, rehearsal);
            // Returns before the record is written; a record here would make the next run skip a
            // polish that never finished.
            if (outcome.stop_signal != 0) return outcome;
            record.present = true;
            record.ranges = ranges;
            record.still_rising = still_rising(outcome);
            if (!rehearsal) write_widened_ranges(ga, 0, record.ranges, 0, record.still_rising);
        }
        if (rehearsal) {
            // The record that the polish would have appended, or the one it
            // started from.
            if (!outcome.improved) outcome.values = best;
            // The next polish starts from these values, so they must carry the file's five
            // decimals, or the rehearsal could run other sets than the real polish.
            for (double& v : outcome.values) v = as_recorded(v);
            outcome.objective = as_recorded(outcome.objective);
        } else {
            // The answer as the best file holds it, the same whether this run
            // polished it or an earlier one that was stopped afterwards.
            const BestRecord answer = read_best_file(names.BestName);
            outcome.values = answer.parameters;
            outcome.objective = answer.objective;
        }
        while (record.widenings < max_range_widenings) {
            // A copy is widened, and the record takes it over only once the polish in it has
            // ended. A range of 10 to 20 with the answer at 19.95, within 1 percent of the width
            // from the top, becomes 10 to 30 unless a model limit or a neighbouring range cuts it
            // shorter.
            SearchRanges ranges = record.ranges;
            const std::vector<RangeWidening> widened = widen_ranges_at_bounds(ranges, outcome.values.data());
            if (widened.empty()) break;
            std::string what;
            for (const RangeWidening& w : widened) what += (what.empty() ? "" : "; ") + widening_text(w);
            if (!rehearsal) {
                std::printf("Widening %d of at most %d: the answer was at a bound of the ranges the data set "
                            "drew: %s; the polish searches again from the answer\n",
                            record.widenings + 1, max_range_widenings, what.c_str());
                std::fflush(stdout);
            }
            const PolishOutcome again = polish_best_candidate(
                tests, runner, outcome.values, points_per_parameter, record_generation, &ranges, rehearsal);
            if (again.stop_signal != 0) {
                outcome.stop_signal = again.stop_signal;
                return outcome;
            }
            outcome.solver_runs += again.solver_runs;
            // Merged field by field rather than assigned, because a later polish without a gain
            // must not erase an earlier improvement or its answer.
            if (again.improved) {
                outcome.improved = true;
                outcome.values = again.values;
                outcome.objective = again.objective;
            }
            ++record.widenings;
            record.ranges = ranges;
            // The latest polish alone decides whether a continuation is due, whatever the earlier
            // ones did.
            record.still_rising = still_rising(again);
            if (!rehearsal) write_widened_ranges(ga, record.widenings, record.ranges, 0, record.still_rising);
        }
        // A polish that its cap ended while the objective still rose goes
        // on from where it stopped, in the ranges the widenings left, a
        // bounded number of times: a short polish (of one of several starts)
        // can climb a long valley for several caps, and ending it early
        // leaves the start in whichever basin its seed put it.
        while (record.continuations < polish_continuations && record.still_rising) {
            if (!rehearsal) {
                std::printf("Polish: its cap ended it while the objective still rose; it goes on (%d of at most "
                            "%d)\n",
                            record.continuations + 1, polish_continuations);
                std::fflush(stdout);
            }
            const SearchRanges ranges = record.ranges;
            const PolishOutcome more = polish_best_candidate(tests, runner, outcome.values, points_per_parameter,
                                                             record_generation, &ranges, rehearsal);
            // The record on file still says that the objective was rising and does not count this
            // continuation, so the next run takes it up again.
            if (more.stop_signal != 0) {
                outcome.stop_signal = more.stop_signal;
                return outcome;
            }
            outcome.solver_runs += more.solver_runs;
            if (more.improved) {
                outcome.improved = true;
                outcome.values = more.values;
                outcome.objective = more.objective;
            }
            ++record.continuations;
            record.still_rising = still_rising(more);
            if (!rehearsal)
                write_widened_ranges(ga, record.widenings, record.ranges, record.continuations, record.still_rising);
        }
        return outcome;
    } catch (const KorvoError& error) {
        if (!rehearsal) std::fprintf(stderr, "korvo: polish: %s; the search's best stands\n", error.what());
        return outcome;
    }
}

// The tests, clock and launcher are declared before the evaluator built from them and are
// therefore destroyed after it.
PolishOutcome polish_after_search(const SeriesBatchOptions& options) {
    try {
        std::vector<SeriesTest> tests = load_series(options.experimental_paths, options.solver_paths,
                                                    options.ga_path, options.effective, options.volumetric);
        SteadyClock clock;
        PosixProcessLauncher launcher(true);
        const EvaluatorOptions run_options = evaluator_options(options);
        const std::unique_ptr<Evaluator> evaluator =
            batch_evaluator(states_of(tests), launcher, clock, run_options);
        Evaluator& runner = *evaluator;
        const BestRecord record = read_best_file(tests.front().state->names.BestName);
        const PolishOutcome outcome = polish_and_widen(tests, runner, record.parameters, options.polish_runs);
        // Also reached after a stop request, which the polish returns in its outcome instead of
        // throwing.
        runner.remove_job_folders();
        return outcome;
    } catch (const KorvoError& error) {
        // Errors within the polish are reported further down; this handles those from loading the
        // tests, setting up the evaluator, reading the best file or clearing the job folders.
        std::fprintf(stderr, "korvo: polish: %s; the search's best stands\n", error.what());
        return PolishOutcome{};
    }
}

} // namespace korvo
