/*
 * Judges how firmly the measured tests fix the free parameters of a candidate. The ranges in the
 * GA file decide which columns are free; the best set's residuals give weights that stay fixed for
 * the later runs, and steps down and up from the best value give the differences that
 * analyse_identifiability turns into a report. Parameters whose two differences disagree too much
 * are run again with wider steps. Start values, misfit and an optional re-fitted profile are then
 * weighed into the report before it is printed and written. Two numberings run side by side: a
 * position in the list of free parameters, and the solver column that `free` gives for it.
 */
#include "identifiability_run.h"

#include "file_names.h"
#include "identifiability.h"
#include "korvo_error.h"
#include "least_squares_polish.h"
#include "number_text.h"
#include "oedometer_held_values.h"
#include "parameter_names.h"
#include "text_scanner.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace korvo {

namespace {

// Both ends of the range are among the points, and the spacing divides by this less one, so it
// must be at least 2.
constexpr int profile_points = 5;
// Raising this lengthens a profile in proportion: it caps both the iterations and the solver runs
// of a re-fit.
constexpr int profile_iterations = 3;

// When ok is false, values may still hold the tests before the failed one, so ok has to be looked
// at before values is used.
struct Residuals {
    bool ok = false;
    std::vector<double> values; // weighted, test after test
};

// One weighted residual vector over all tests of a set's outcome, with the
// weights of the best candidate's runs (so every run is measured alike).
Residuals weighted(const std::vector<TestResiduals>& tests, const std::vector<double>& weights) {
    Residuals r;
    for (std::size_t t = 0; t < tests.size(); ++t) {
        const TestResiduals& test = tests[t];
        if (test.failed) return r;
        // Weights are matched to tests by position, so the list must hold at least one weight per
        // test, in the same order.
        for (double d : test.residuals) r.values.push_back(weights[t] * d);
    }
    r.ok = true;
    return r;
}

// Describes where each quantity's residuals lie in the joined vector that weighted() builds.
// Within a test the quantities alternate, so a series is a first index, a number of pairs and a
// stride. A first test with 2 quantities and 6 residuals gives {0, 3, 2} and {1, 3, 2}, and the
// next test starts at index 6.
std::vector<ResidualSeries> series_of(const std::vector<TestResiduals>& tests) {
    std::vector<ResidualSeries> series;
    std::size_t offset = 0;
    for (const TestResiduals& t : tests) {
        const std::size_t k = static_cast<std::size_t>(t.quantities);
        // A test without quantities gives no series, and this guard keeps it from dividing by
        // zero.
        const std::size_t pairs = k > 0 ? t.residuals.size() / k : 0;
        for (std::size_t q = 0; q < k; ++q) series.push_back({offset + q, pairs, k});
        offset += t.residuals.size();
    }
    return series;
}

// Returns column numbers, in ascending order. A variable whose upper bound is not above its lower
// one counts as held; ranges beyond max_parameters have no place in a ParameterSet and are passed
// over.
std::vector<std::size_t> free_variables(const std::vector<std::pair<double, double>>& ranges) {
    std::vector<std::size_t> free;
    for (std::size_t v = 0; v < ranges.size() && v < max_parameters; ++v)
        if (ranges[v].second > ranges[v].first) free.push_back(v);
    return free;
}

// The largest over the tests of the RMS difference of the first scored
// quantity in % of the test's scale (the deviator and its peak; an oedometer
// test's axial strain and its largest): how closely the model follows the
// measured curves.
double deviator_misfit_percent(const std::vector<TestResiduals>& base, const std::vector<SeriesTest>& tests) {
    double largest = 0.0;
    for (std::size_t t = 0; t < base.size() && t < tests.size(); ++t) {
        const std::size_t k = static_cast<std::size_t>(base[t].quantities);
        // The negated comparison also passes over a peak that is NaN, which `peak <= 0.0` would
        // let through to the division below.
        if (base[t].failed || k == 0 || !(tests[t].peak > 0.0)) continue;
        double sum = 0.0;
        std::size_t count = 0;
        // Stepping by k stays on the first quantity. The residuals here are unweighted: 3 and 4
        // against a peak of 100 give sqrt(25 / 2) = 3.54, so 3.54 %.
        for (std::size_t i = 0; i < base[t].residuals.size(); i += k, ++count)
            sum += base[t].residuals[i] * base[t].residuals[i];
        if (count > 0) largest = std::max(largest, 100.0 * std::sqrt(sum / count) / tests[t].peak);
    }
    return largest;
}

// What the misfit is a percentage of, for these tests.
std::string misfit_scale(const std::vector<SeriesTest>& tests) {
    bool oedometer = false, triaxial = false;
    // The conditional picks one of the two flags and the assignment sets it, so a mixed series
    // ends with both true.
    for (const SeriesTest& t : tests) (t.state->lab_test == LabTest::oedometer ? oedometer : triaxial) = true;
    if (!oedometer) return "of the peak deviator";
    return triaxial ? "of a test's largest measured value (the peak deviator; an oedometer test's axial strain)"
                    : "of the largest measured axial strain";
}

// Tests that are all oedometer tests leave the strength and the dilatancy in
// shear to chance (oedometer_held_values.h): the values held at typical ones
// are named, so that no one reads them as identified.
std::string held_by_oedometer(const std::vector<SeriesTest>& tests,
                              const std::vector<std::pair<double, double>>& ranges) {
    // A single test of another kind is enough to return an empty text.
    for (const SeriesTest& t : tests)
        if (t.state->lab_test != LabTest::oedometer) return std::string();
    std::string held;
    for (const HeldValue& value : oedometer_held_values) {
        const std::size_t v = static_cast<std::size_t>(value.parameter);
        // Equal bounds mark a value as held. A listed parameter that was given a real range is
        // free, appears in the table, and so must not be named here.
        if (v < ranges.size() && ranges[v].first == ranges[v].second)
            held += std::string(held.empty() ? "" : ", ") + parameter_short_names[v] + " " +
                    shortest(ranges[v].first);
    }
    if (held.empty()) return held;
    return "held at typical values of sand, not identified (an oedometer test cannot determine the strength "
           "or the dilatancy in shear): " +
           held;
}

void write_text(const std::string& path, const std::string& text) {
    replace_file_text(path, text, "write");
}

// Puts the best set on the grid of the trial input before steps and profiles start from it.
ParameterSet rounded(const ParameterSet& set) {
    ParameterSet out = set;
    for (double& v : out) v = round_to_trial_input(v);
    return out;
}

// Brief re-fit of the free variables `moving` from `start` by the polish's
// bounded least squares (least_squares_polish.h: Levenberg-Marquardt on
// Ceres, forward differences run side by side, the ranges as bounds);
// returns the best objective met and leaves its set in `start`.
double refit(Evaluator& runner, ParameterSet& start, const std::vector<std::size_t>& moving,
             const std::vector<std::pair<double, double>>& ranges, const std::vector<double>& weights) {
    struct Seen {
        double objective = 0.0;
        PointResiduals residuals;
    };
    // Results by grid position, so that a set already simulated is not run again. Were the
    // resolution 0.01, then 1.234 and 1.231 would share the key 123 and one result. Failed sets
    // are kept too, which spares a second attempt.
    std::map<std::vector<long long>, Seen> seen;
    auto key_of = [](const ParameterSet& set) {
        std::vector<long long> key;
        for (double v : set) key.push_back(std::llround(v / trial_input_resolution));
        return key;
    };
    // A larger objective is better. If no run succeeds with an objective above 0, the caller gets
    // 0 and its own start back.
    double best_objective = 0.0;
    ParameterSet best = start;
    auto simulate = [&](const std::vector<ParameterSet>& sets) {
        std::vector<ParameterSet> missing;
        for (const ParameterSet& set : sets)
            if (seen.find(key_of(set)) == seen.end()) missing.push_back(set);
        // The index k counts within `missing`, not within `sets`. The code after simulate() reads
        // `seen` at once, so the results must have been delivered by the time run() returns.
        runner.run(missing, [&](std::size_t k, const CandidateResult& o) {
            Seen point;
            point.objective = o.objective;
            const Residuals r = weighted(o.residuals, weights);
            point.residuals.ok = r.ok;
            // A failed set carries no block, and its ok flag tells the polish so. For a successful
            // one the residuals of the tests form one joined block.
            if (r.ok) point.residuals.blocks.push_back(r.values);
            // Points run for the differences compete here as well as the polish's trial steps. The
            // strict comparison keeps the earlier of two equal points.
            if (r.ok && o.objective > best_objective) {
                best_objective = o.objective;
                best = missing[k];
            }
            seen[key_of(missing[k])] = point;
        });
    };
    // The start is run first, so that its objective is the least a successful re-fit can return;
    // if the polish asks for the same point again, it comes from `seen`.
    simulate({start});
    // With nothing to move, the start's own objective is the answer. A failed start gives the
    // least squares no residuals to work from, and 0 is returned.
    if (moving.empty() || !seen[key_of(start)].residuals.ok) return best_objective;
    // Variables outside `moving` keep their value from `start`; this is what holds the profiled
    // parameter still during the re-fit.
    auto set_of = [&](const std::vector<double>& values) {
        ParameterSet set = start;
        for (std::size_t i = 0; i < moving.size(); ++i) set[moving[i]] = values[i];
        return set;
    };
    std::vector<PolishParameter> parameters;
    for (std::size_t v : moving)
        parameters.push_back({parameter_short_names[v], start[v], ranges[v].first, ranges[v].second});
    const PointEvaluator evaluate = [&](const std::vector<std::vector<double>>& points) {
        std::vector<ParameterSet> sets;
        for (const std::vector<double>& p : points) sets.push_back(set_of(p));
        simulate(sets);
        std::vector<PointResiduals> results;
        // Answers go back in the order of the points asked for, whether they were run just now or
        // earlier.
        for (const ParameterSet& set : sets) results.push_back(seen[key_of(set)].residuals);
        return results;
    };
    PolishSettings settings;
    settings.resolution = trial_input_resolution;
    settings.max_iterations = profile_iterations;
    // One run for the start, then per iteration one for each moving variable's forward difference
    // and one for the step tried. With 4 moving variables that is 1 + 3 * 5 = 16. print_profile
    // announces the same figure, so the two formulas must change together.
    settings.max_points = 1 + profile_iterations * static_cast<int>(moving.size() + 1);
    // The re-fit's answer is taken from `best`, which simulate() keeps up to date while the polish
    // runs.
    polish_least_squares(parameters, evaluate, settings, nullptr);
    // Assigned after the polish has ended, because set_of reads `start` by reference and would
    // otherwise build its sets from a shifted base.
    start = best;
    return best_objective;
}

// Runs, prints and writes the profile of one parameter; returns its points.
std::vector<ProfilePoint> print_profile(std::vector<SeriesTest>& tests, Evaluator& runner,
                                        const ParameterSet& best, std::size_t profiled,
                                        const std::vector<std::size_t>& free,
                                        const std::vector<std::pair<double, double>>& ranges,
                                        const std::vector<double>& weights) {
    std::vector<std::size_t> moving;
    for (std::size_t v : free)
        if (v != profiled) moving.push_back(v);
    const double low = ranges[profiled].first, high = ranges[profiled].second;
    std::printf(
        "Profile of %s: %d values across its search range, the other %zu free parameters re-fitted "
        "briefly at each (%d Levenberg-Marquardt iterations, at most %zu solver runs per value and test)\n",
        parameter_short_names[profiled], profile_points, moving.size(), profile_iterations,
        1 + profile_iterations * (moving.size() + 1));
    std::fflush(stdout);
    std::vector<ProfilePoint> points;
    std::string text = "value objective\n";
    std::printf("  %12s %12s\n", parameter_short_names[profiled], "objective");
    for (int k = 0; k < profile_points; ++k) {
        // Each point sets out from the best set rather than from its neighbour's re-fit, so one
        // poor re-fit does not carry over to the next value.
        ParameterSet start = best;
        // A range of 10 to 20 gives 10, 12.5, 15, 17.5 and 20 before rounding.
        start[profiled] = round_to_trial_input(low + (high - low) * k / (profile_points - 1));
        // Rounding can carry an end point just past its bound; the clamp brings it back inside the
        // range handed to the re-fit.
        start[profiled] = std::clamp(start[profiled], low, high);
        // refit replaces the other free values in `start` but leaves start[profiled] as it was, so
        // the lines below still print the value asked for.
        const double objective = refit(runner, start, moving, ranges, weights);
        std::printf("  %12s %12s\n", fixed(start[profiled], 3).c_str(), fixed(objective, 4).c_str());
        std::fflush(stdout);
        text += exponent(start[profiled], 0, 6) + " " + exponent(objective, 0, 6) + "\n";
        points.push_back({start[profiled], objective});
    }
    // The parameter's short name is part of the file name, so profiles of different parameters of
    // one test do not overwrite each other.
    const std::string path =
        tests.front().state->names.FullProbName + ".profile." + parameter_short_names[profiled] + ".txt";
    write_text(path, text);
    std::printf("  A flat profile means the data do not fix %s, whatever its local standard error says.\n"
                "Profile written to %s (beside the measured test)\n",
                parameter_short_names[profiled], bare_name(path).c_str());
    return points;
}

} // namespace

std::vector<std::pair<double, double>> read_search_ranges(const std::string& path) {
    OpenFile file(path, "r");
    textio::TextScanner scan(open_for_reading(file, path));
    for (int i = 0; i < 4; ++i) scan.skip_line();
    long long count = 0;
    if (scan.skip_word() != textio::Scan::ok || scan.read_integer(count) != textio::Scan::ok || count < 1 ||
        count > max_variables)
        fail_at(path, 5,
                "expected the number of variables (1 to " + std::to_string(max_variables) +
                    ") after its label");
    scan.skip_line();
    std::vector<std::pair<double, double>> ranges;
    for (long long v = 0; v < count; ++v) {
        double bounds[2] = {0.0, 0.0};
        for (double& bound : bounds) {
            // Noted before reading, so that the message names the line where the bound was
            // expected, wherever the scanner stands after a failed read.
            const int line = scan.line();
            if (scan.skip_word() != textio::Scan::ok || scan.read_double(bound) != textio::Scan::ok ||
                !std::isfinite(bound))
                fail_at(path, line,
                        "expected a label and a number (the bound of variable " + std::to_string(v + 1) +
                            ")");
            scan.skip_line();
        }
        scan.skip_line(); // bits
        scan.skip_line(); // random bits
        ranges.emplace_back(bounds[0], bounds[1]);
    }
    return ranges;
}

// Needs at least one test, and a given base must list its residuals in the order of `tests`,
// because weights, peaks and residuals are paired by position. The solver runs come in up to four
// rounds: the base, the steps, the wider steps and the profile.
bool report_identifiability(std::vector<SeriesTest>& tests, Evaluator& runner,
                            const ParameterSet& best_values, const std::vector<TestResiduals>* given_base,
                            const IdentifiabilityOptions& options) {
    try {
        const KorvoState& first = *tests.front().state;
        // The first test's GA file supplies the ranges for the whole series.
        const std::vector<std::pair<double, double>> ranges = read_search_ranges(first.names.FullGAname);
        const std::vector<std::size_t> free = free_variables(ranges);
        const ParameterSet best = rounded(best_values);
        std::vector<double> peaks;
        for (const SeriesTest& t : tests) peaks.push_back(t.peak);

        std::vector<TestResiduals> base;
        if (given_base != nullptr) {
            base = *given_base;
        } else {
            runner.run({best}, [&](std::size_t, const CandidateResult& o) { base = o.residuals; });
        }
        // Computed once, from the base. New weights for each moved set would mix a change of
        // weight into the differences that are meant to show the parameter's effect alone.
        const std::vector<double> weights = residual_weights(base, peaks);

        std::vector<ParameterRuns> parameters;
        // parameters[i] describes column free[i]. The code below goes from one to the other by
        // position, so nothing may be dropped from or reordered in either list.
        for (std::size_t v : free) {
            ParameterRuns runs;
            runs.name = parameter_short_names[v];
            runs.min = ranges[v].first;
            runs.max = ranges[v].second;
            runs.plan = plan_step(best[v], runs.min, runs.max);
            parameters.push_back(runs);
        }
        bool base_failed = false;
        // One failed test is enough: without a complete base vector there is nothing to take
        // differences against.
        for (const TestResiduals& t : base) base_failed = base_failed || t.failed;
        // The runs of the parameters listed, each below and above its value.
        auto run_steps = [&](const std::vector<std::size_t>& which) {
            std::vector<ParameterSet> sets;
            std::vector<std::pair<std::size_t, bool>> owner; // (parameter, upper side) per set
            for (std::size_t i : which) {
                const ParameterRuns& runs = parameters[i];
                if (!runs.plan.usable) continue;
                for (bool upper : {false, true}) {
                    // No set is made for a side that the plan marks as at its bound, so a
                    // parameter may have one set instead of two and the set's number alone does
                    // not tell whose it is. If parameter 0 lacks its lower side, set 1 is the
                    // lower side of parameter 1; `owner` records this.
                    if (upper ? runs.plan.at_upper : runs.plan.at_lower) continue;
                    ParameterSet moved = best;
                    moved[free[i]] = upper ? runs.plan.upper : runs.plan.lower;
                    sets.push_back(moved);
                    owner.emplace_back(i, upper);
                }
            }
            // After a failed base, the steps would cost solver time and could not be compared with
            // anything.
            if (base_failed || sets.empty()) return;
            runner.run(sets, [&](std::size_t k, const CandidateResult& o) {
                const Residuals r = weighted(o.residuals, weights);
                ParameterRuns& runs = parameters[owner[k].first];
                (owner[k].second ? runs.upper_residuals : runs.lower_residuals) = r.values;
                (owner[k].second ? runs.upper_ok : runs.lower_ok) = r.ok;
            });
        };
        std::vector<std::size_t> all(parameters.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        std::printf(
            "\nHow well the data determine each parameter: %zu free parameters x %zu tests, %zu solver "
            "runs (2 per free parameter and test)\n",
            free.size(), tests.size(), 2 * free.size() * tests.size());
        std::fflush(stdout);
        run_steps(all);

        const Residuals base_residuals = weighted(base, weights);
        const std::vector<double> base_values =
            base_residuals.ok ? base_residuals.values : std::vector<double>();
        // The layout is taken from the base and applied to the moved runs too, which relies on
        // their residuals standing in the same order.
        const std::vector<ResidualSeries> series = series_of(base);

        // Differences that the solver's scatter dominates are made again with
        // wider steps; the pair whose forward and backward differences agree
        // better is kept.
        const IdentifiabilityReport first_pass = analyse_identifiability(base_values, series, parameters);
        std::vector<std::size_t> scattered;
        // Keeps the first plans and residuals, since the wider steps may turn out worse and the
        // narrow ones are then put back.
        std::vector<ParameterRuns> narrow = parameters;
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            // Written as a negated comparison so that a mismatch that is NaN also leaves the
            // parameter as it is.
            if (!(first_pass.parameters[i].mismatch_percent > scatter_mismatch_percent)) continue;
            const StepPlan wide =
                plan_step(best[free[i]], parameters[i].min, parameters[i].max, widened_step_factor);
            // The search range can cut the widened step back. Unless the distance between the two
            // points really grows, a second pair of runs would tell nothing new.
            if (!(wide.upper - wide.lower > parameters[i].plan.upper - parameters[i].plan.lower)) continue;
            parameters[i].plan = wide;
            // run_steps leaves a side at its bound untouched, so old residuals left here could be
            // paired with the new, wider plan.
            parameters[i].lower_residuals.clear();
            parameters[i].upper_residuals.clear();
            parameters[i].lower_ok = parameters[i].upper_ok = false;
            scattered.push_back(i);
        }
        if (!scattered.empty() && !base_failed) {
            std::printf(
                "Forward and backward differences disagree by more than %s %% for %zu parameters (the "
                "solver's scatter): %zu solver runs more with %sx wider steps\n",
                shortest(scatter_mismatch_percent).c_str(), scattered.size(),
                2 * scattered.size() * tests.size(), shortest(widened_step_factor).c_str());
            std::fflush(stdout);
            run_steps(scattered);
            const IdentifiabilityReport second_pass =
                analyse_identifiability(base_values, series, parameters);
            for (std::size_t i : scattered) {
                const double wide = second_pass.parameters[i].mismatch_percent;
                // A first mismatch of 40 % and a second of 12 % keep the wide pair; a second of 55
                // %, or one that is negative or NaN, brings the narrow pair back.
                if (!(wide >= 0.0) || wide >= first_pass.parameters[i].mismatch_percent)
                    parameters[i] = narrow[i];
            }
        }
        // Analysed afresh, because the list may now mix narrow and wide steps and matches neither
        // earlier pass.
        IdentifiabilityReport report = analyse_identifiability(base_values, series, parameters);
        {
            std::vector<StartValues> starts;
            for (const StartResult& start : options.starts) {
                StartValues values;
                values.objective = start.objective;
                // Start values are cut down to the free columns, in the order of `free`, to line
                // up with free_ranges and the report's parameters.
                for (std::size_t v : free) values.values.push_back(start.values[v]);
                starts.push_back(values);
            }
            std::vector<std::pair<double, double>> free_ranges;
            for (std::size_t v : free) free_ranges.push_back(ranges[v]);
            weigh_starts_and_misfit(report, starts, free_ranges, deviator_misfit_percent(base, tests));
        }
        report.misfit_scale = misfit_scale(tests);
        report.held = held_by_oedometer(tests, ranges);
        if (base_failed)
            report.note = "the best candidate's simulation failed for a test: nothing can be determined";

        // A profile asked for: run before the table, whose verdict it joins.
        if (!options.profile.empty()) {
            // max_parameters stands for "no such name". free_variables gives column numbers below
            // it, so an unknown name and a held parameter both end in the message below.
            std::size_t profiled = max_parameters;
            for (std::size_t v = 0; v < max_parameters; ++v)
                if (options.profile == parameter_short_names[v]) profiled = v;
            const auto column = std::find(free.begin(), free.end(), profiled);
            if (column == free.end()) {
                std::fprintf(stderr, "korvo: --profile %s: not a free parameter of %s\n",
                             options.profile.c_str(), first.names.FullGAname.c_str());
                return false;
            }
            if (!base_failed) {
                const std::vector<ProfilePoint> profile =
                    print_profile(tests, runner, best, profiled, free, ranges, weights);
                // The position within `free` is also the position in the report: with free columns
                // 0, 2 and 5, a profile of column 5 belongs to entry 2.
                weigh_profile(report.parameters[static_cast<std::size_t>(column - free.begin())], profile,
                              series_objective(base, peaks),
                              ranges[profiled].second - ranges[profiled].first);
            }
        }

        // Copied after the profile has been weighed in, so that the caller's report agrees with
        // the printed table.
        if (options.result != nullptr) *options.result = report;
        std::printf("%s", identifiability_table(report).c_str());
        const std::string path = first.names.FullProbName + options.file_suffix;
        write_text(path, identifiability_file_text(report));
        std::printf("Identifiability table: %s (beside the measured test)\n", bare_name(path).c_str());
        std::fflush(stdout);

        return true;
    } catch (const KorvoError& error) {
        std::fprintf(stderr, "korvo: identifiability: %s\n", error.what());
        return false;
    }
}

} // namespace korvo
