/*
 * Turns a test's simulated and measured curves into residuals and one raw error, then merges the
 * errors of several tests into a single objective, where larger is better. score_candidate ties
 * the steps together: it takes each test's peak from peak_deviator and hands the peaks and the
 * finished runs to series_objective. residual_weights gives a least-squares fit the same balance
 * between tests. The vectors of tests, runs and peaks must share one order.
 */
#include "objective.h"

#include "oedometer_pairs.h"
#include "volumetric_strain.h"

#include <cmath>

namespace korvo {

TestResiduals test_residuals(const KorvoState& s) {
    TestResiduals test;
    test.pairing = compute_objective(s);
    // Must equal the number of add calls made per pair below: an effective-stress test with the
    // volumetric option has k = 4.
    test.quantities = (s.EffectiveAnalysis ? 3 : 2) + (s.VolumetricAnalysis ? 1 : 0);
    const double volumetric_factor = s.VolumetricAnalysis ? volumetric_weight(s) : 0.0;
    test.simulated_rows = s.maxResults;
    // An early return leaves failed at its default of true, while k and n are already set for the
    // caller.
    if (!test.pairing.scored || test.pairing.non_finite) return test;
    test.residuals.reserve(static_cast<std::size_t>(test.pairing.pair_count * test.quantities));
    double sum = 0.0;
    // In the order the single-test objective sums them, so that one test's
    // raw error is that objective's inverse to the last bit.
    for (int m = 0; m < test.pairing.pair_count; ++m) {
        const ResultPair& pair = test.pairing.pairs[static_cast<std::size_t>(m)];
        const auto& exp = s.Data[static_cast<std::size_t>(pair.experimental)];
        const auto& sim = s.Results[static_cast<std::size_t>(pair.simulated)];
        auto add = [&](double difference) {
            test.residuals.push_back(difference);
            sum += difference * difference;
        };
        add(sim[8] - exp[15]);
        if (!s.EffectiveAnalysis) {
            add(sim[9] - exp[13]);
        } else {
            add(sim[6] - exp[3]);
            add(sim[10] - exp[14]);
        }
        if (s.VolumetricAnalysis)
            add(volumetric_factor *
                (s.SimulatedVolumetric[static_cast<std::size_t>(pair.simulated)] - exp[volumetric_column]));
    }
    // n counts the simulated rows, paired or not: with S = 4, k = 2 and 50 rows, raw is 2 / 100 =
    // 0.02 however many pairs there are.
    test.raw = std::sqrt(sum) / (static_cast<double>(test.quantities) * s.maxResults);
    test.failed = !std::isfinite(test.raw);
    return test;
}

double peak_deviator(const KorvoState& s) {
    double peak = 0.0;
    // An oedometer test's residuals are strains: its scale is the largest
    // measured axial strain, so that it weighs in a series as a triaxial
    // test does, by its relative fit.
    if (s.lab_test == LabTest::oedometer) {
        for (int j = 1; j <= s.maxData; ++j) peak = std::fmax(peak, s.Data[static_cast<std::size_t>(j)][5]);
        return peak;
    }
    // Of an extension test the largest magnitude (its deviator is negative).
    const double sign = s.lab_test == LabTest::extension ? -1.0 : 1.0;
    for (int j = 1; j <= s.maxData; ++j)
        peak = std::fmax(peak, sign * s.Data[static_cast<std::size_t>(j)][15]);
    return peak;
}

double series_objective(const std::vector<TestResiduals>& tests, const std::vector<double>& peaks) {
    if (tests.empty() || peaks.size() != tests.size()) return 0.0;
    for (const TestResiduals& t : tests)
        if (t.failed) return 0.0;
    if (tests.size() == 1) return tests[0].raw > 0.0 ? 1.0 / tests[0].raw : 1.0;
    double relative = 0.0, peak_sum = 0.0;
    for (std::size_t t = 0; t < tests.size(); ++t) {
        // Raw errors 1 and 3 with peaks 100 and 300 each add 0.01; the mean peak 200 times the
        // mean 0.01 is 2, so the objective is 0.5.
        relative += tests[t].raw / peaks[t];
        peak_sum += peaks[t];
    }
    const double count = static_cast<double>(tests.size());
    const double error = peak_sum / count * (relative / count);
    // A peak of 0 makes its ratio infinite or NaN, which scores 0 here like a failed test.
    if (!std::isfinite(error)) return 0.0;
    return error > 0.0 ? 1.0 / error : 1.0;
}

double score_candidate(const std::vector<const KorvoState*>& tests, const std::vector<TestResiduals>& runs) {
    std::vector<double> peaks;
    peaks.reserve(tests.size());
    for (const KorvoState* test : tests) peaks.push_back(peak_deviator(*test));
    return series_objective(runs, peaks);
}

std::vector<double> residual_weights(const std::vector<TestResiduals>& tests,
                                     const std::vector<double>& peaks) {
    std::vector<double> weights(tests.size(), 0.0);
    if (peaks.size() != tests.size() || tests.empty()) return weights;
    double peak_sum = 0.0;
    for (double q : peaks) peak_sum += q;
    const double mean = peak_sum / static_cast<double>(peaks.size());
    for (std::size_t t = 0; t < tests.size(); ++t) {
        // Peaks 100 and 300, with k = 2 and 50 rows each, give weights 0.02 and about 0.0067; a
        // zero peak or no rows gives weight 0 instead of a division by zero.
        const double scale = peaks[t] * tests[t].quantities * tests[t].simulated_rows;
        weights[t] = scale > 0.0 ? mean / scale : 0.0;
    }
    return weights;
}

} // namespace korvo
