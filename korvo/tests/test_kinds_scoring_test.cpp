// Scoring the other kinds of test: an oedometer test on its axial strain
// against sigma1, branch by branch, and an extension test on the magnitudes
// of its falling strain and deviator.
#include "fit_measures.h"
#include "objective.h"
#include "oedometer_pairs.h"
#include "simulated_results.h"
#include "test_kind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The measured curve of a fixture oedometer test: loading eps = 0.01 sigma1,
// then unloading and reloading on eps = 0.5 + 0.005 sigma1 (the plastic
// strain of the loading kept), sigma1 in kPa and eps in %.
double loading(double sigma1) {
    return 0.01 * sigma1;
}
double unloading(double sigma1) {
    return 0.5 + 0.005 * sigma1;
}

class OedometerScoring : public ::testing::Test {
  protected:
    void SetUp() override {
        s.lab_test = korvo::LabTest::oedometer;
        s.TestKind = korvo::oedometer_test_kind; // as the measured file's reader sets it
        s.h = 20.0;
        s.ITRmax = 300;
        s.ITR = 1;
        // Measured: 0 -> 100 by 10 kPa, back to 0, up to 100 again (turn rows repeated, as labs log them).
        int j = 0;
        auto measured = [&](double sigma1, double strain) {
            auto& row = s.Data[static_cast<std::size_t>(++j)];
            row[10] = row[11] = sigma1 / 2.0;
            row[15] = sigma1;
            row[5] = row[4] = strain;
        };
        for (int k = 0; k <= 10; ++k) measured(10.0 * k, loading(10.0 * k));
        for (int k = 10; k >= 0; --k) measured(10.0 * k, unloading(10.0 * k));
        for (int k = 0; k <= 10; ++k) measured(10.0 * k, unloading(10.0 * k));
        s.maxData = j;
    }
    // The simulation from 1 kPa in steps of 1.5 kPa along the same curves,
    // its strain counted from the start; `reloading_shift` [%] moves its
    // reloading branch.
    void simulate(double reloading_shift = 0.0) {
        int g = 0;
        auto row = [&](double sigma1, double strain) {
            auto& r = s.Results[static_cast<std::size_t>(++g)];
            r[3] = sigma1;
            r[7] = strain - loading(start);
        };
        double sigma1 = start;
        for (; sigma1 < 100.0; sigma1 += step) row(sigma1, loading(sigma1));
        row(100.0, loading(100.0));
        for (sigma1 = 100.0 - step; sigma1 > start; sigma1 -= step) row(sigma1, unloading(sigma1));
        row(start, unloading(start));
        for (sigma1 = start + step; sigma1 < 100.0; sigma1 += step)
            row(sigma1, unloading(sigma1) + reloading_shift);
        row(100.0, unloading(100.0) + reloading_shift);
        s.maxResults = g;
    }
    const double start = 1.0, step = 1.5;
    std::unique_ptr<korvo::KorvoState> state = std::make_unique<korvo::KorvoState>();
    korvo::KorvoState& s = *state;
};

// Every measured row above the start meets the simulated curve of its own
// branch: at sigma1 = 50 the loading, the unloading and the reloading rows
// stand at 0.5, 0.75 and 0.75 %, and a row paired across branches would
// differ by 0.25 %.
TEST_F(OedometerScoring, EachMeasuredRowMeetsItsOwnBranch) {
    simulate();
    const korvo::TestResiduals test = korvo::score_test(s);
    ASSERT_FALSE(test.failed);
    EXPECT_EQ(test.quantities, 1);
    // The three rows at 0 kPa (the start, the end of the unloading and the
    // start of the reloading) lie below the simulation's start.
    EXPECT_EQ(test.pairing.pair_count, s.maxData - 3);
    for (double r : test.residuals) EXPECT_NEAR(r, 0.0, 1e-12);
    for (int m = 0; m < test.pairing.pair_count; ++m) {
        const korvo::ResultPair& pair = test.pairing.pairs[static_cast<std::size_t>(m)];
        EXPECT_NEAR(korvo::oedometer_simulated_strain(s, pair.experimental, pair.simulated),
                    korvo::oedometer_measured_strain(s, pair.experimental), 1e-12)
            << "row " << pair.experimental;
    }
    EXPECT_DOUBLE_EQ(korvo::peak_deviator(s), loading(100.0)); // the scale: the largest strain
}

// A reloading branch 0.1 % off: its ten rows above the start carry the
// whole error, the others none; the RMS over all pairs follows.
TEST_F(OedometerScoring, AShiftedBranchCarriesTheWholeError) {
    simulate(0.1);
    const korvo::TestResiduals test = korvo::score_test(s);
    ASSERT_FALSE(test.failed);
    int shifted = 0;
    for (double r : test.residuals) {
        if (std::fabs(r - 0.1) < 1e-12)
            ++shifted;
        else
            EXPECT_NEAR(r, 0.0, 1e-12);
    }
    EXPECT_EQ(shifted, 10);
    const korvo::FitMeasure measure = korvo::fit_measure(s, korvo::FitQuantity::axial_strain);
    EXPECT_NEAR(measure.rms, 0.1 * std::sqrt(10.0 / test.pairing.pair_count), 1e-12);
    EXPECT_TRUE(std::isnan(korvo::fit_measure(s, korvo::FitQuantity::deviator).rms));
    const korvo::ObjectiveResult objective = korvo::compute_objective(s);
    EXPECT_NEAR(1.0 / objective.objective, test.raw, 1e-15);
    const std::string table = korvo::best_fit_table(s, objective);
    EXPECT_EQ(table.substr(0, table.find('\n')), "          s1       Exp:e1       FEM:e1");
}

// A simulation that stops in the unloading reaches no reloading row: a
// failed run, not a better score.
TEST_F(OedometerScoring, ASimulationThatStopsEarlyFails) {
    simulate();
    s.maxResults = 80;
    EXPECT_FALSE(korvo::compute_objective(s).scored);
    EXPECT_TRUE(korvo::score_test(s).failed);
}

// Extension: the strain and the deviator fall. A simulated row pairs with the
// first measured row at or beyond its strain in magnitude, and the test's
// scale is the largest |q|.
TEST(ExtensionScoring, PairsByTheMagnitudeOfTheStrain) {
    auto state = std::make_unique<korvo::KorvoState>();
    korvo::KorvoState& s = *state;
    s.lab_test = korvo::LabTest::extension;
    s.h = 100.0;
    s.ITRmax = 300;
    s.ITR = 1;
    s.maxData = 5;
    for (int j = 1; j <= 5; ++j) {
        auto& row = s.Data[static_cast<std::size_t>(j)];
        row[5] = -0.5 * (j - 1);
        row[15] = -40.0 * (j - 1);
    }
    s.maxResults = 2;
    s.Results[1][7] = -0.4;
    s.Results[1][8] = -40.0;
    s.Results[2][7] = -1.5;
    s.Results[2][8] = -118.0;
    const korvo::ObjectiveResult r = korvo::compute_objective(s);
    ASSERT_TRUE(r.scored);
    ASSERT_EQ(r.pair_count, 2);
    EXPECT_EQ(r.pairs[0].experimental, 2); // -0.5 is the first at or beyond -0.4
    EXPECT_EQ(r.pairs[1].experimental, 4); // -1.5 itself
    EXPECT_DOUBLE_EQ(korvo::peak_deviator(s), 160.0);
    EXPECT_DOUBLE_EQ(korvo::measured_peak_deviator(s), 160.0);
}

} // namespace
