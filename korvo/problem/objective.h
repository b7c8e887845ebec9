// The error of one test's simulation and the objective of a series of tests.
//
// One test: every simulated row is paired with the first measured row at or
// above its axial strain; each pair contributes the differences of the scored
// quantities (the deviator, and the stress ratio in a total-stress analysis,
// or the pore pressure and the effective stress ratio in an effective-stress
// analysis). With S the sum of their squares, k the number of quantities and
// n the number of simulated rows (paired or not), the test's error is
//   raw = sqrt(S) / (k n).
// Several tests of one material share one objective,
//   1 / (q_mean * mean over tests of raw_t / q_t),
// with q_t a test's measured peak deviator and q_mean their mean: a test at
// four times the confining stress has about four times the raw error for the
// same relative fit, and dividing by its peak deviator keeps it from
// outweighing the others. For one test this is 1 / raw, the objective of a
// single identification, exactly.
//
// With the volumetric option a drained test also scores its volumetric
// strain, weighted as the single-test objective weighs it: one more
// difference per pair, and one more quantity in k.
#pragma once

#include "korvo_state.h"
#include "simulated_results.h"

#include <vector>

namespace korvo {

struct TestResiduals {
    bool failed = true;     // iteration limit, no rows or non-finite values
    int quantities = 0;     // k
    int simulated_rows = 0; // n
    // Per pair, the k differences simulated - measured, pair after pair.
    std::vector<double> residuals;
    double raw = 0.0; // sqrt(S) / (k n)
    ObjectiveResult pairing;
};

// The residuals of the state's last simulated curves against its measured
// ones.
TestResiduals test_residuals(const KorvoState& state);

// The largest measured deviator of the state's test (Data column 15); of an
// extension test the largest magnitude; of an oedometer test, whose
// residuals are strains, the largest axial strain [%].
double peak_deviator(const KorvoState& state);

// The objective of a series (see above); 0 when any test failed.
// raws[t] and peaks[t] belong to test t.
double series_objective(const std::vector<TestResiduals>& tests, const std::vector<double>& peaks);

// The objective of one candidate: each test's residuals (in test order) from
// the runs for tests[t], weighed by the tests' peak deviators. Every way of
// evaluating a candidate scores it here.
double score_candidate(const std::vector<const KorvoState*>& tests, const std::vector<TestResiduals>& runs);
// Weights that make a least-squares sum of the tests' residuals treat the
// tests as the objective does: test t's residuals are multiplied by
// q_mean / (q_t k n_t).
std::vector<double> residual_weights(const std::vector<TestResiduals>& tests,
                                     const std::vector<double>& peaks);

} // namespace korvo
