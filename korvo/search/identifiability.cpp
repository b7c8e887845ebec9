/*
 * Estimates how firmly measured curves pin down each fitted parameter, and words the result as a
 * file and a table. plan_step chooses the trial values for the runs; analyse_identifiability turns
 * the residuals of those runs into a Jacobian, standard errors, verdicts and inseparable pairs in
 * one IdentifiabilityReport. weigh_starts_and_misfit and then weigh_profile adjust that report in
 * place, and the two text functions only read it. The order matters: weigh_starts_and_misfit can
 * assign a verdict afresh, which would discard what an earlier weigh_profile had lowered. Pairs
 * refer to parameters by index, so the findings must keep their order throughout.
 */
#include "identifiability.h"

#include "number_text.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvo {

namespace {

// Stands for "no standard error"; the text functions test for it with isfinite and write "inf" or
// "-".
constexpr double infinite = std::numeric_limits<double>::infinity();
// A column whose squared length (in units of the search range) is below this
// share of the largest one has no influence on the residuals.
constexpr double no_influence_share = 1e-20;
// Eigenvalues of the correlation-scaled J'J below this share of the largest
// are taken as 0: the data cannot see that direction.
constexpr double singular_share = 1e-10;
// A parameter whose share in the null directions exceeds this is not estimable.
constexpr double null_weight_limit = 1e-6;
// A null direction names the parameters with at least this component.
constexpr double null_member = 0.3;
// Caps the inflation at sqrt(1.99 / 0.01), about 14.1, and keeps the divisor 1 - rho away from 0.
constexpr double largest_autocorrelation = 0.99;

// True for an empty vector, so callers that need a certain number of residuals check the size as
// well.
bool all_finite(const std::vector<double>& values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Eigenvalues and eigenvectors of a symmetric n x n matrix (Eigen's
// self-adjoint solver); vectors[k * n + i] is component i of vector k.
void symmetric_eigen(const std::vector<double>& a, std::size_t n, std::vector<double>& values,
                     std::vector<double>& vectors) {
    const auto size = static_cast<Eigen::Index>(n);
    // A view of the caller's storage, not a copy. Row or column order makes no difference here
    // because the matrix is symmetric.
    const Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>> matrix(
        a.data(), size, size);
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(matrix);
    values.assign(n, 0.0);
    vectors.assign(n * n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        // Eigen returns the eigenvalues in increasing order and the eigenvectors as normalised
        // columns. Each column is stored here as one contiguous row, so a caller can point at
        // vector k directly.
        values[k] = solver.eigenvalues()(static_cast<Eigen::Index>(k));
        for (std::size_t i = 0; i < n; ++i)
            vectors[k * n + i] =
                solver.eigenvectors()(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(k));
    }
}

// Runs over a's length, so b must hold at least as many values.
double norm_of_difference(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

// A standard error to three significant digits (0.0123, 4.56, 789).
std::string three_significant(double value) {
    // The negated test also catches NaN, for which the logarithm below would give no usable number
    // of decimals.
    if (!(value > 0.0)) return "0";
    // For 0.0123 log10 is about -1.9, its floor -2, giving 4 decimals; for 789 the floor is 2,
    // giving 0. A value such as 12345 would give -2, which the clamp raises to 0, so its whole
    // part is kept in full.
    const int decimals = 2 - static_cast<int>(std::floor(std::log10(value)));
    return fixed(value, std::clamp(decimals, 0, 12));
}

double norm(const std::vector<double>& a) {
    double sum = 0.0;
    for (double x : a) sum += x * x;
    return std::sqrt(sum);
}

} // namespace

double round_to_trial_input(double value) {
    return std::round(value / trial_input_resolution) * trial_input_resolution;
}

// The plan is built on rounded values, so the distance later used as divisor is the one between
// the numbers actually written to the trial input, not the one asked for.
StepPlan plan_step(double value, double min, double max, double widen) {
    StepPlan plan;
    plan.value = round_to_trial_input(value);
    const double range = max - min;
    // Leaves the plan with usable false. The negated comparison also rejects a NaN range.
    if (!(range > 0.0) || !std::isfinite(range) || !std::isfinite(value)) return plan;
    // For the range 0 to 50 and widen 1, a value of 30 has size 30 and moves by 0.6, below the cap
    // of 2.5. A value of 0 gets size 5 and moves by 0.1. In a range of only 0.1 a value of 0 would
    // move by 0.0002, so smallest_step raises that to 0.002.
    const double size = std::max(std::fabs(plan.value), smallest_value_size_share * range);
    const double step = std::max(
        std::min(widen * step_share_of_value * size, widen * step_share_of_range * range), smallest_step);
    // The trial values the solver will see, kept inside the range: the solver
    // accepts values outside it silently, and they are not the model searched.
    const double lowest = std::ceil(min / trial_input_resolution - 1e-9) * trial_input_resolution;
    // The bounds are rounded inwards to written values. The 1e-9 absorbs division error: a
    // quotient of 299.9999999999999 that means 300 would otherwise drop to 299 and cut a valid
    // value off the range.
    const double highest = std::floor(max / trial_input_resolution + 1e-9) * trial_input_resolution;
    plan.lower = std::max(round_to_trial_input(plan.value - step), lowest);
    plan.upper = std::min(round_to_trial_input(plan.value + step), highest);
    // Half a written unit separates "the same written value" from "a different one" without
    // comparing floating-point numbers for equality.
    const double tolerance = 0.5 * trial_input_resolution;
    if (plan.lower >= plan.value - tolerance) {
        plan.lower = plan.value;
        plan.at_lower = true;
    }
    // When both sides collapse, lower equals upper and the plan ends up unusable.
    if (plan.upper <= plan.value + tolerance) {
        plan.upper = plan.value;
        plan.at_upper = true;
    }
    // At least one written unit must lie between the two values; the 1e-12 allows for rounding
    // error in the subtraction.
    plan.usable = plan.upper - plan.lower >= trial_input_resolution - 1e-12;
    return plan;
}

const char* verdict_name(Verdict verdict) {
    switch (verdict) {
    case Verdict::determined:
        return "determined";
    case Verdict::fair:
        return "fair";
    case Verdict::poor:
        return "poor";
    case Verdict::undetermined:
        break;
    }
    // Reached for undetermined, and also for a value outside the enumeration, so a valid string is
    // returned in either case.
    return "undetermined";
}

// The limits belong to the better class: exactly 2 is determined, exactly 10 fair and exactly 25
// poor. The same scale serves standard errors, the spread of the starts and profile spans, all in
// % of the range.
Verdict verdict_for(double percent_of_range) {
    if (!std::isfinite(percent_of_range) || percent_of_range < 0.0) return Verdict::undetermined;
    if (percent_of_range <= 2.0) return Verdict::determined;
    if (percent_of_range <= 10.0) return Verdict::fair;
    if (percent_of_range <= 25.0) return Verdict::poor;
    return Verdict::undetermined;
}

// Products are formed only inside a series, so the end of one curve is never paired with the start
// of the next. With r = 1, 2, 3 as one series the lagged sum is 2 + 6 = 8, the squares 14 and the
// result about 0.57.
double lag1_autocorrelation(const std::vector<double>& r, const std::vector<ResidualSeries>& series) {
    double lagged = 0.0, squares = 0.0;
    for (const ResidualSeries& s : series) {
        for (std::size_t i = 0; i < s.count; ++i) {
            const std::size_t at = s.start + i * s.stride;
            // A series that reaches past the residuals is cut short there instead of being read
            // beyond the end.
            if (at >= r.size()) break;
            squares += r[at] * r[at];
            if (i + 1 < s.count && at + s.stride < r.size()) lagged += r[at] * r[at + s.stride];
        }
    }
    // Residuals that are all 0, or no series at all, would give 0 / 0; overflow is caught by the
    // second test.
    if (!(squares > 0.0) || !std::isfinite(lagged / squares)) return 0.0;
    return lagged / squares;
}

// A rho of 0.8 gives sqrt(1.8 / 0.2) = 3; 0 or anything negative gives 1, so the result is never
// below 1.
double autocorrelation_inflation(double rho) {
    if (!std::isfinite(rho)) rho = 0.0;
    rho = std::clamp(rho, 0.0, largest_autocorrelation);
    return std::sqrt((1.0 + rho) / (1.0 - rho));
}

// Forms J'J, drops columns without influence, scales the rest to unit diagonal and inverts through
// the eigenvalues, leaving out the directions taken as singular. Results are written back at the
// original column positions, so callers index them by Jacobian column even when some were dropped.
Covariance least_squares_covariance(const std::vector<double>& jacobian, std::size_t rows,
                                    std::size_t columns, double residual_variance) {
    Covariance result;
    const std::size_t p = columns;
    result.matrix.assign(p * p, 0.0);
    result.estimable.assign(p, false);
    // All columns stay not estimable and the rank 0 when there are no columns or the Jacobian is
    // shorter than its stated shape.
    if (p == 0 || jacobian.size() < rows * columns) return result;

    std::vector<double> normal(p * p, 0.0);
    for (std::size_t row = 0; row < rows; ++row)
        for (std::size_t i = 0; i < p; ++i)
            for (std::size_t j = 0; j < p; ++j)
                normal[i * p + j] += jacobian[row * p + i] * jacobian[row * p + j];

    // Columns with influence; the others are not estimable.
    double largest = 0.0;
    // The diagonal of J'J holds the squared column lengths. A column with a NaN or infinite entry
    // has a non-finite diagonal, so it neither sets the largest length nor is kept.
    for (std::size_t i = 0; i < p; ++i)
        if (std::isfinite(normal[i * p + i])) largest = std::max(largest, normal[i * p + i]);
    // Maps the reduced index a to the original column kept[a]; everything sized n below uses
    // reduced indices, everything sized p original ones.
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < p; ++i)
        if (std::isfinite(normal[i * p + i]) && largest > 0.0 &&
            normal[i * p + i] > no_influence_share * largest)
            kept.push_back(i);
    // A dropped column is a null direction by itself. Its vector has a single non-zero component,
    // so it never yields a pair of inseparable parameters later.
    for (std::size_t i = 0; i < p; ++i) {
        if (std::find(kept.begin(), kept.end(), i) != kept.end()) continue;
        std::vector<double> direction(p, 0.0);
        direction[i] = 1.0;
        result.null_directions.push_back(direction);
    }
    const std::size_t n = kept.size();
    if (n == 0) return result;

    // Scaled to unit diagonal (a correlation matrix), so that the threshold
    // of singularity does not depend on the parameters' units.
    std::vector<double> scale(n), scaled(n * n);
    // Kept columns have a finite diagonal above 0, so neither the root nor the division can fail
    // on a zero.
    for (std::size_t a = 0; a < n; ++a) scale[a] = 1.0 / std::sqrt(normal[kept[a] * p + kept[a]]);
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b)
            scaled[a * n + b] = normal[kept[a] * p + kept[b]] * scale[a] * scale[b];
    // A non-finite off-diagonal entry would spoil the decomposition, so nothing is reported as
    // estimable.
    for (double x : scaled)
        if (!std::isfinite(x)) return result;
    std::vector<double> values, vectors;
    symmetric_eigen(scaled, n, values, vectors);
    const double top = *std::max_element(values.begin(), values.end());
    // Sums, for each kept parameter, its squared components over the null directions: 0 means
    // untouched by them, 1 means lying wholly within them.
    std::vector<double> null_weight(n, 0.0);
    std::vector<double> pseudo(n * n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        const double* v = &vectors[k * n];
        // Two identical columns give the scaled matrix (1 1; 1 1) with eigenvalues 0 and 2. The
        // first is null with direction (0.707, -0.707), each parameter gets a null weight of 0.5,
        // both become not estimable and the rank is 1. The negated test also treats NaN and small
        // negative eigenvalues as null.
        if (!(values[k] > singular_share * top)) {
            std::vector<double> direction(p, 0.0);
            for (std::size_t a = 0; a < n; ++a) {
                null_weight[a] += v[a] * v[a];
                // Components stay in the scaled coordinates, which makes parameters of different
                // units comparable against one threshold.
                direction[kept[a]] = v[a];
            }
            result.null_directions.push_back(direction);
            continue;
        }
        ++result.rank;
        // Adds this direction's part of the inverse, v v' / eigenvalue; small eigenvalues above
        // the threshold therefore dominate the variances.
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = 0; b < n; ++b) pseudo[a * n + b] += v[a] * v[b] / values[k];
    }
    // The pseudo-inverse gives the right variance for every parameter that
    // lies outside the null directions; the others have none.
    for (std::size_t a = 0; a < n; ++a) {
        if (null_weight[a] > null_weight_limit) continue;
        result.estimable[kept[a]] = true;
        // Multiplying by both scales undoes the unit-diagonal scaling. Entries that involve a
        // parameter in a null direction keep their 0.
        for (std::size_t b = 0; b < n; ++b) {
            if (null_weight[b] > null_weight_limit) continue;
            result.matrix[kept[a] * p + kept[b]] =
                residual_variance * pseudo[a * n + b] * scale[a] * scale[b];
        }
    }
    return result;
}

// Each parameter gets a finding before anything can fail, in the order given, so
// report.parameters[i] always belongs to parameters[i]. A parameter that drops out on the way
// keeps its infinite error, the default verdict undetermined and a note.
IdentifiabilityReport analyse_identifiability(const std::vector<double>& base,
                                              const std::vector<ResidualSeries>& series,
                                              const std::vector<ParameterRuns>& parameters) {
    IdentifiabilityReport report;
    const std::size_t m = base.size();
    report.residual_count = m;
    for (const ParameterRuns& p : parameters) {
        ParameterFinding finding;
        finding.name = p.name;
        finding.value = p.plan.value;
        finding.std_error = infinite;
        finding.percent_of_range = infinite;
        const double range = p.max - p.min;
        // In a range of 0 to 50 a value within 0.25 of either end is flagged; one beyond a bound
        // gives a negative distance and is flagged too.
        finding.at_bound = range > 0.0 && (p.plan.value - p.min <= bound_share * range ||
                                           p.max - p.plan.value <= bound_share * range);
        report.parameters.push_back(finding);
    }
    if (m == 0 || !all_finite(base)) {
        report.note = "the best candidate's simulation gave no usable residuals";
        for (ParameterFinding& f : report.parameters) f.note = report.note;
        return report;
    }
    report.autocorrelation = lag1_autocorrelation(base, series);
    report.inflation = autocorrelation_inflation(report.autocorrelation);

    // Jacobian columns, one per parameter that could be moved.
    std::vector<std::size_t> columns;
    // Filled column after column because the number of usable columns is not known beforehand;
    // columns[c] is the parameter that column c belongs to.
    std::vector<double> jacobian_by_column;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const ParameterRuns& p = parameters[i];
        ParameterFinding& finding = report.parameters[i];
        if (!p.plan.usable) {
            finding.note = "search range too narrow for a step the trial input can write";
            continue;
        }
        // A side at the bound needs no run of its own, since its trial value is the base value.
        // Otherwise the run must have succeeded with exactly m finite residuals.
        const bool lower =
            p.plan.at_lower || (p.lower_ok && p.lower_residuals.size() == m && all_finite(p.lower_residuals));
        const bool upper =
            p.plan.at_upper || (p.upper_ok && p.upper_residuals.size() == m && all_finite(p.upper_residuals));
        // These may refer to an empty vector when a run failed, so they are read only in the
        // branches whose flags vouch for them.
        const std::vector<double>& low = p.plan.at_lower ? base : p.lower_residuals;
        const std::vector<double>& high = p.plan.at_upper ? base : p.upper_residuals;
        std::vector<double> column(m, 0.0);
        if (lower && upper) {
            // At a bound one end is the base itself, so the same formula becomes a one-sided
            // difference over the shorter distance.
            const double h = p.plan.upper - p.plan.lower;
            for (std::size_t r = 0; r < m; ++r) column[r] = (high[r] - low[r]) / h;
            // With both neighbours available the two one-sided slopes are compared. Slopes of 4
            // and 3 at a single residual give 100 * 1 / 4 = 25 %. If both are 0 the mismatch stays
            // at -1, meaning not available.
            if (!p.plan.at_lower && !p.plan.at_upper) {
                std::vector<double> forward(m), backward(m);
                for (std::size_t r = 0; r < m; ++r) {
                    forward[r] = (high[r] - base[r]) / (p.plan.upper - p.plan.value);
                    backward[r] = (base[r] - low[r]) / (p.plan.value - p.plan.lower);
                }
                const double size = std::max(norm(forward), norm(backward));
                if (size > 0.0)
                    finding.mismatch_percent = 100.0 * norm_of_difference(forward, backward) / size;
            }
        } else if (upper && !p.plan.at_upper) {
            // The backward run failed, so the slope is taken from the base to the forward run
            // alone.
            for (std::size_t r = 0; r < m; ++r)
                column[r] = (high[r] - base[r]) / (p.plan.upper - p.plan.value);
        } else if (lower && !p.plan.at_lower) {
            // The mirror case: only the backward run can be used.
            for (std::size_t r = 0; r < m; ++r)
                column[r] = (base[r] - low[r]) / (p.plan.value - p.plan.lower);
        } else {
            // Also reached at a bound when the one run that was needed failed, because a collapsed
            // side alone gives no difference.
            finding.note = "the solver failed on both sides of the value";
            continue;
        }
        // Finite residuals can still overflow when subtracted or divided by a small step.
        if (!all_finite(column)) {
            finding.note = "the differences are not finite";
            continue;
        }
        columns.push_back(i);
        jacobian_by_column.insert(jacobian_by_column.end(), column.begin(), column.end());
    }

    const std::size_t p = columns.size();
    // Rearranged from column after column to the row-major layout that least_squares_covariance
    // reads.
    std::vector<double> jacobian(m * p);
    for (std::size_t c = 0; c < p; ++c)
        for (std::size_t r = 0; r < m; ++r) jacobian[r * p + c] = jacobian_by_column[c * m + r];
    double squares = 0.0;
    for (double x : base) squares += x * x;
    // The rank is not known before the decomposition: use the columns, and
    // correct the variance once the rank is known.
    const Covariance unit = least_squares_covariance(jacobian, m, p, 1.0);
    // The comparison comes first because the subtraction is unsigned and would wrap around. With
    // 200 residuals and rank 5, 195 degrees of freedom remain.
    const std::size_t freedom =
        m > static_cast<std::size_t>(unit.rank) ? m - static_cast<std::size_t>(unit.rank) : 0;
    if (freedom == 0) {
        report.note = "fewer paired points than free parameters";
        for (std::size_t c = 0; c < p; ++c) report.parameters[columns[c]].note = report.note;
        return report;
    }
    // The covariance was computed for a variance of 1, so multiplying by this value gives the
    // actual one without a second decomposition.
    const double variance = squares / static_cast<double>(freedom);

    for (std::size_t c = 0; c < p; ++c) {
        ParameterFinding& finding = report.parameters[columns[c]];
        const ParameterRuns& runs = parameters[columns[c]];
        if (!unit.estimable[c]) {
            finding.note = "no influence on the curves, or not separable from other parameters";
            continue;
        }
        // The lower limit of 0 keeps a diagonal entry made slightly negative by rounding from
        // turning into NaN under the root.
        const double se = std::sqrt(std::max(0.0, unit.matrix[c * p + c] * variance)) * report.inflation;
        if (!std::isfinite(se)) continue;
        finding.std_error = se;
        finding.percent_of_range = 100.0 * se / (runs.max - runs.min);
        finding.verdict = verdict_for(finding.percent_of_range);
    }
    for (std::size_t a = 0; a < p; ++a) {
        for (std::size_t b = a + 1; b < p; ++b) {
            if (!unit.estimable[a] || !unit.estimable[b]) continue;
            // The residual variance would cancel in the correlation, so the unit covariance is
            // enough. Variances of 4 and 9 with a covariance of 5.7 give 5.7 / 6 = 0.95, which is
            // listed.
            const double scale = std::sqrt(unit.matrix[a * p + a] * unit.matrix[b * p + b]);
            if (!(scale > 0.0)) continue;
            const double r = unit.matrix[a * p + b] / scale;
            if (std::isfinite(r) && std::fabs(r) >= correlation_limit)
                report.correlated.push_back({columns[a], columns[b], std::clamp(r, -1.0, 1.0)});
        }
    }
    // Parameters that trade off exactly (a direction the data cannot see):
    // their estimates would move together without limit.
    for (const std::vector<double>& direction : unit.null_directions) {
        // Equal signs mean the two parameters can rise together unnoticed, recorded as r = 1;
        // opposite signs mean one makes up for the other, recorded as -1. Two identical columns
        // thus give -1.
        for (std::size_t a = 0; a < p; ++a) {
            for (std::size_t b = a + 1; b < p; ++b) {
                if (std::fabs(direction[a]) < null_member || std::fabs(direction[b]) < null_member) continue;
                // Several null directions can contain the same pair. Both loops store the lower
                // column first, so comparing in one order is enough.
                const bool listed = std::any_of(
                    report.correlated.begin(), report.correlated.end(), [&](const CorrelatedPair& pair) {
                        return pair.first == columns[a] && pair.second == columns[b];
                    });
                if (!listed)
                    report.correlated.push_back(
                        {columns[a], columns[b], direction[a] * direction[b] > 0 ? 1.0 : -1.0});
            }
        }
    }
    return report;
}

// Changes the report in place and is meant for one call per report: when misfit dominates, a
// second call would divide the errors by the inflation again.
void weigh_starts_and_misfit(IdentifiabilityReport& report, const std::vector<StartValues>& starts,
                             const std::vector<std::pair<double, double>>& ranges, double misfit_percent) {
    report.misfit_percent = misfit_percent;
    report.misfit_dominated = report.autocorrelation >= misfit_autocorrelation && report.residual_count > 0;
    report.starts = static_cast<int>(starts.size());
    double best = 0.0;
    for (const StartValues& s : starts) best = std::max(best, s.objective);
    std::vector<const StartValues*> within;
    // The objective is better when larger. With a best of 0.5, starts from 0.45 upwards count. A
    // start whose number of values differs from the findings is left out, which keeps the indexing
    // below within bounds.
    for (const StartValues& s : starts)
        if (best > 0.0 && s.objective >= (1.0 - start_tolerance_share) * best &&
            s.values.size() == report.parameters.size())
            within.push_back(&s);
    report.starts_within = static_cast<int>(within.size());
    for (std::size_t i = 0; i < report.parameters.size(); ++i) {
        ParameterFinding& f = report.parameters[i];
        // A parameter without a range gets 0 here, so its spread stays at -1, not available.
        const double range = i < ranges.size() ? ranges[i].second - ranges[i].first : 0.0;
        // One start alone would give a spread of 0 and look like perfect agreement, so at least
        // two are required.
        if (within.size() >= 2 && range > 0.0) {
            double low = within.front()->values[i], high = low;
            for (const StartValues* s : within) {
                low = std::min(low, s->values[i]);
                high = std::max(high, s->values[i]);
            }
            f.spread_percent = 100.0 * (high - low) / range;
        }
        if (report.misfit_dominated && std::isfinite(f.std_error) && report.inflation > 0.0) {
            // Misfit, not noise: the inflation is no measure of anything.
            f.std_error /= report.inflation;
            f.percent_of_range /= report.inflation;
            f.verdict = verdict_for(f.percent_of_range);
        }
        // std::max relies on the order of the Verdict values from determined to undetermined, so a
        // verdict can only get worse here. A local error of 5 % is fair; a spread of 12 % among
        // the starts turns it into poor.
        if (f.spread_percent >= 0.0) {
            f.verdict = std::max(f.verdict, verdict_for(f.spread_percent));
        } else if (report.misfit_dominated) {
            f.verdict = std::max(f.verdict, Verdict::fair);
        }
    }
}

void weigh_profile(ParameterFinding& finding, const std::vector<ProfilePoint>& profile, double best_objective,
                   double range) {
    if (!(best_objective > 0.0) || !(range > 0.0)) return;
    // The span starts from the fitted value, so with no acceptable profile point it is 0 and the
    // verdict does not change.
    double low = finding.value, high = finding.value;
    for (const ProfilePoint& point : profile) {
        // Written in the negated form so that a NaN objective is skipped as well.
        if (!(point.objective >= (1.0 - start_tolerance_share) * best_objective)) continue;
        low = std::min(low, point.value);
        high = std::max(high, point.value);
    }
    // Acceptable values from 28 to 35 in a range of 50 span 14 %, which makes the verdict at best
    // poor.
    const double span = 100.0 * (high - low) / range;
    finding.verdict = std::max(finding.verdict, verdict_for(span));
    const std::string remark = "profile: within " + shortest(100.0 * start_tolerance_share) +
                               " % of the best objective from " + fixed(low, 3) + " to " + fixed(high, 3) +
                               " (" + fixed(span, 0) + " % of the range)";
    // Appended to an existing note, so the earlier reason is kept in the table's remarks.
    finding.note = finding.note.empty() ? remark : finding.note + "; " + remark;
}

// Fields are separated by single spaces with no quoting, so a name containing a space would shift
// the columns for a reader.
std::string identifiability_file_text(const IdentifiabilityReport& report) {
    std::string text = "name value std_error_percent_of_range verdict\n";
    for (const ParameterFinding& f : report.parameters) {
        text +=
            f.name + " " + exponent(f.value, 0, 6) + " " +
            (std::isfinite(f.percent_of_range) ? exponent(f.percent_of_range, 0, 6) : std::string("inf")) +
            " " + verdict_name(f.verdict) + "\n";
    }
    for (const CorrelatedPair& pair : report.correlated)
        text += "correlated " + report.parameters[pair.first].name + " " +
                report.parameters[pair.second].name + " " + exponent(pair.r, 0, 6) + "\n";
    return text;
}

std::string identifiability_table(const IdentifiabilityReport& report) {
    std::string text;
    // Holds only the fixed columns. snprintf cuts off whatever does not fit, so the remarks, which
    // have no length limit, are appended as a string instead.
    char line[256];
    if (report.misfit_dominated)
        text += "  The model cannot follow this curve closer than " + fixed(report.misfit_percent, 1) + " % " +
                report.misfit_scale + "; the figures below describe the fit, not the noise.\n";
    // The widths must match those of the row format in the loop below, or headings and figures no
    // longer line up.
    std::snprintf(line, sizeof line, "  %-6s %12s %12s %9s %9s  %-12s %s\n", "name", "value", "std error",
                  "% range", "spread %", "verdict", "remarks");
    text += line;
    for (const ParameterFinding& f : report.parameters) {
        std::string remarks;
        if (f.at_bound) remarks += "at a bound of the search range; ";
        if (f.mismatch_percent >= 0.0)
            remarks += "forward/backward differences differ by " + fixed(f.mismatch_percent, 0) + " %; ";
        if (!f.note.empty()) remarks += f.note + "; ";
        // Each remark ends with "; ", so the last two characters are removed once all have been
        // added.
        if (remarks.size() >= 2) remarks.resize(remarks.size() - 2);
        const std::string se = std::isfinite(f.std_error) ? three_significant(f.std_error) : "-";
        const std::string percent = std::isfinite(f.percent_of_range) ? fixed(f.percent_of_range, 1) : "-";
        const std::string spread = f.spread_percent >= 0.0 ? fixed(f.spread_percent, 1) : "-";
        // The temporary strings behind these c_str() calls live until the end of the full
        // statement, long enough for snprintf to copy them.
        std::snprintf(line, sizeof line, "  %-6s %12s %12s %9s %9s  %-12s ", f.name.c_str(),
                      fixed(f.value, 3).c_str(), se.c_str(), percent.c_str(), spread.c_str(),
                      verdict_name(f.verdict));
        text += line + remarks + "\n";
    }
    for (const CorrelatedPair& pair : report.correlated)
        text += "  not separable: " + report.parameters[pair.first].name + " and " +
                report.parameters[pair.second].name + " (r = " + fixed(pair.r, 3) + ")\n";
    text +=
        "  residuals: " + std::to_string(report.residual_count) + ", lag-1 autocorrelation " +
        fixed(report.autocorrelation, 2) +
        (report.misfit_dominated ? std::string(", standard errors not inflated (the residuals are misfit)")
                                 : ", standard errors inflated x" + fixed(report.inflation, 2)) +
        "\n";
    // starts is 0 until weigh_starts_and_misfit has been given some, in which case this line is
    // left out.
    if (report.starts > 0)
        text += "  starts: " + std::to_string(report.starts_within) + " of " + std::to_string(report.starts) +
                " within " + shortest(100.0 * start_tolerance_share) +
                " % of the best objective; spread = largest minus smallest value among them\n";
    else if (report.misfit_dominated)
        text += "  one search only: run with --starts to see how far the fit leaves the parameters open; "
                "until then no parameter is called determined\n";
    if (!report.note.empty()) text += "  " + report.note + "\n";
    if (!report.held.empty()) text += "  " + report.held + "\n";
    return text;
}

} // namespace korvo
