/*
 * Scores an oedometer test by its axial strain alone, filling the same TestResiduals as
 * test_residuals so that the series objective can take both kinds.
 */
#include "oedometer_test.h"

#include "oedometer_pairs.h"

#include <cmath>

namespace korvo {

TestResiduals oedometer_residuals(const KorvoState& s) {
    TestResiduals test;
    test.pairing = compute_objective(s);
    test.quantities = 1;
    // Here n is the number of pairs, not of all simulated rows.
    test.simulated_rows = test.pairing.pair_count;
    if (!test.pairing.scored || test.pairing.non_finite) return test;
    double sum = 0.0;
    for (int m = 0; m < test.pairing.pair_count; ++m) {
        const ResultPair& pair = test.pairing.pairs[static_cast<std::size_t>(m)];
        const double difference = oedometer_simulated_strain(s, pair.experimental, pair.simulated) -
                                  oedometer_measured_strain(s, pair.experimental);
        test.residuals.push_back(difference);
        sum += difference * difference;
    }
    // With no pairs this is 0 / 0, a NaN, so the next line leaves the test failed.
    test.raw = std::sqrt(sum) / test.pairing.pair_count;
    test.failed = !std::isfinite(test.raw);
    return test;
}

} // namespace korvo
