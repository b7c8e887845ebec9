/*
 * Checks how a simulated triaxial run is scored against measured rows, and how the solver's text
 * output becomes those simulated rows. Objective fills measured and simulated rows straight into a
 * KorvoState and calls compute_objective, whose pairs also feed the best-fit table. SolverResults
 * goes through files instead: it writes a results table and a control file to a temporary folder
 * and lets read_solver_results fill the same Results rows, maxResults and ITR that the scoring
 * depends on. Rows in both stores count from 1.
 */
#include "korvo_error.h"
#include "simulated_results.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using korvo_test::read_file;
using korvo_test::TempDir;
using korvo_test::write_file;

// Measured rows with strains 0, 1, 2 (%), deviator 10, 20, 30, stress
// ratio 2, 3, 4, pore pressure 1, 2, 3 and effective ratio 5, 6, 7.
class Objective : public ::testing::Test {
  protected:
    // ITR stays below ITRmax because a run that reached its limit scores zero whatever its rows
    // hold. Column numbers differ between the stores: Data holds strain, deviator, ratio, pore
    // pressure and effective ratio in 5, 15, 13, 3 and 14, while Results holds them in 7, 8, 9, 6
    // and 10.
    void SetUp() override {
        s.h = 76.0;
        s.ITRmax = 100;
        s.ITR = 3;
        s.maxData = 3;
        for (int j = 1; j <= 3; ++j) {
            auto& row = s.Data[static_cast<std::size_t>(j)];
            row[5] = j - 1;
            row[15] = 10.0 * j;
            row[13] = 1.0 + j;
            row[3] = j;
            row[14] = 4.0 + j;
        }
    }
    // A simulated row at strain e with the given deviator, ratio, pore
    // pressure and effective ratio.
    void simulated(int g, double e, double q, double ratio, double u, double effective) {
        auto& row = s.Results[static_cast<std::size_t>(g)];
        row[7] = e;
        row[8] = q;
        row[9] = ratio;
        row[6] = u;
        row[10] = effective;
        // The row count only grows here, so a test that reuses the state for a shorter curve must
        // set maxResults to 0 first, or rows of the previous curve would still be scored.
        if (g > s.maxResults) s.maxResults = g;
    }
    TempDir dir;
    std::unique_ptr<korvo::KorvoState> state = std::make_unique<korvo::KorvoState>();
    // Bound to *state, so it has to be declared after state: members are initialised in
    // declaration order.
    korvo::KorvoState& s = *state;
};

TEST_F(Objective, DeviatorDifferencesOfThreeAndFour) {
    // Both rows paired (strains 1 and 2), deviator off by 3 and 4, all else exact.
    simulated(1, 1.0, 20.0 + 3.0, 3.0, 2.0, 6.0);
    simulated(2, 2.0, 30.0 + 4.0, 4.0, 3.0, 7.0);
    struct Case {
        bool effective;
        double expected;
    };
    // The objective is the divisor over the root of the summed squares, here sqrt(9 + 16) = 5. The
    // divisor is rows times compared quantities: 2 x 2 = 4 for a total analysis gives 4/5 = 0.8,
    // and 2 x 3 = 6 for an effective one gives 6/5 = 1.2.
    for (Case c : {Case{false, 0.8}, Case{true, 1.2}}) {
        s.EffectiveAnalysis = c.effective;
        const korvo::ObjectiveResult r = korvo::compute_objective(s);
        EXPECT_TRUE(r.scored);
        EXPECT_EQ(r.pair_count, 2);
        EXPECT_NEAR(r.objective, c.expected, 1e-12) << (c.effective ? "effective" : "total");
    }
}

// One row serves both analyses. The total one compares deviator and ratio, so only the 3 counts:
// sqrt(9)/2. The effective one compares deviator, pore pressure and effective ratio, so the two
// 100s count and the ratio does not: sqrt(20000)/3.
TEST_F(Objective, EachAnalysisScoresItsOwnQuantities) {
    simulated(1, 1.0, 20.0, 3.0 + 3.0, 2.0 + 100.0,
              6.0 + 100.0); // ratio off by 3, effective terms off by 100
    s.EffectiveAnalysis = false;
    EXPECT_NEAR(korvo::compute_objective(s).objective, 1.0 / (3.0 / 2.0), 1e-12);
    s.EffectiveAnalysis = true;
    EXPECT_NEAR(korvo::compute_objective(s).objective, 1.0 / (std::sqrt(20000.0) / 3.0), 1e-12);
}

TEST_F(Objective, PartnerIsTheFirstMeasuredRowAtOrAboveTheStrain) {
    struct Case {
        double strain;
        int partner; // 0: none
    };
    // Measured strains are 0, 1, 2 in rows 1 to 3. A strain of 1.5 goes up to row 3, not to the
    // nearest or an interpolated one; an exact 1.0 keeps row 2; a negative strain still gets row
    // 1; and 2.5 has nothing at or above it, so no pair.
    const Case cases[] = {{1.5, 3}, {0.0, 1}, {-0.5, 1}, {1.0, 2}, {2.0, 3}, {2.5, 0}};
    for (const Case& c : cases) {
        s.maxResults = 0;
        simulated(1, c.strain, 0.0, 0.0, 0.0, 0.0);
        const korvo::ObjectiveResult r = korvo::compute_objective(s);
        EXPECT_EQ(r.pair_count, c.partner == 0 ? 0 : 1) << c.strain;
        if (c.partner != 0) {
            EXPECT_EQ(r.pairs[0].experimental, c.partner) << c.strain;
        }
    }
}

TEST_F(Objective, StrainRoundingDoesNotSkipTheMeasuredRow) {
    // Measured 4.1 %; the solver's displacement over the height gives
    // 4.1000000000000005 % (one unit in the last place above).
    s.Data[2][5] = 4.1;
    s.Data[3][5] = 5.0;
    // The smallest double above 4.1. With a bare "measured >= simulated" test this strain would
    // miss the 4.1 row and be compared with the 5.0 one.
    const double above_by_rounding = std::nextafter(4.1, 5.0);
    ASSERT_GT(above_by_rounding, 4.1);
    struct Case {
        double strain;
        int partner; // 0: none
    };
    // The cases close in on a relative tolerance of 1e-9 from both sides, about 4.1e-9 at a strain
    // of 4.1. It must stay this narrow, since a strain 1e-6 higher already belongs to the next
    // row.
    const Case cases[] = {
        {above_by_rounding, 2},    // rounding: still the 4.1 % row
        {4.1 * (1.0 + 0.9e-9), 2}, // within 1e-9 relative
        {4.1 * (1.0 + 1.1e-9), 3}, // beyond it: the next row up
        {4.1 + 1e-6, 3},           // a real difference
        {5.0 * (1.0 + 0.5e-9), 3}, // the last row too
        {5.0 * (1.0 + 2e-9), 0},   // beyond every measured strain
    };
    for (const Case& c : cases) {
        s.maxResults = 0;
        simulated(1, c.strain, 0.0, 0.0, 0.0, 0.0);
        const korvo::ObjectiveResult r = korvo::compute_objective(s);
        EXPECT_EQ(r.pair_count, c.partner == 0 ? 0 : 1) << c.strain;
        if (c.partner != 0) {
            EXPECT_EQ(r.pairs[0].experimental, c.partner) << c.strain;
        }
    }
}

TEST_F(Objective, EverySimulatedRowOfACurveMeetsItsFirstMeasuredRowAtOrAbove) {
    // A measured record with a repeated strain, logger jitter (0.9 after 1.0)
    // and a strain the solver reaches only by rounding; curves that load,
    // unload, repeat a strain or hold a non-number. Each simulated row's
    // partner is the first measured row, counted from the top, that reaches
    // its strain, whatever the rows before it were paired with.
    const double measured[] = {0.0, 0.5, 0.5, 1.0, 0.9, 2.0, 4.1};
    s.maxData = 7;
    for (int j = 1; j <= 7; ++j) s.Data[static_cast<std::size_t>(j)][5] = measured[j - 1];
    const double rounding = std::nextafter(4.1, 5.0);
    struct Case {
        const char* curve;
        std::vector<double> strains;
        std::vector<int> partners; // 0: none
    };
    const Case cases[] = {
        {"loading", {0.0, 0.5, 0.7, 0.85, 0.95, 1.0, 3.0, rounding, 5.0}, {1, 2, 4, 4, 4, 4, 7, 7, 0}},
        {"unloading and reloading", {1.0, 0.2, 0.6, 0.4, 2.0}, {4, 2, 4, 2, 6}},
        {"beyond the record, then back", {4.5, 6.0, 0.1}, {0, 0, 2}},
        {"a repeated strain", {1.0, 1.0, 1.0}, {4, 4, 4}},
        {"a non-number among the strains", {0.5, NAN, 0.5, 1.5}, {2, 0, 2, 6}},
        {"before the first measured row", {-0.5, -0.2, 0.0}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        s.maxResults = 0;
        for (std::size_t g = 0; g < c.strains.size(); ++g)
            simulated(static_cast<int>(g) + 1, c.strains[g], 0.0, 0.0, 0.0, 0.0);
        const korvo::ObjectiveResult r = korvo::compute_objective(s);
        // Starts at 0 for every row, because an unpaired row has no entry in r.pairs;
        // pair.simulated counts from 1, hence the shift when it is used as an index.
        std::vector<int> partners(c.strains.size(), 0);
        for (int m = 0; m < r.pair_count; ++m) {
            const korvo::ResultPair& pair = r.pairs[static_cast<std::size_t>(m)];
            partners[static_cast<std::size_t>(pair.simulated - 1)] = pair.experimental;
        }
        EXPECT_EQ(partners, c.partners) << c.curve;
    }
    // An extension test's strains fall: the same rule on their magnitudes.
    s.lab_test = korvo::LabTest::extension;
    for (int j = 1; j <= 7; ++j) s.Data[static_cast<std::size_t>(j)][5] = -measured[j - 1];
    s.maxResults = 0;
    const std::vector<double> extension = {-0.7, -0.2, -1.5, -5.0};
    for (std::size_t g = 0; g < extension.size(); ++g)
        simulated(static_cast<int>(g) + 1, extension[g], 0.0, 0.0, 0.0, 0.0);
    const korvo::ObjectiveResult r = korvo::compute_objective(s);
    std::vector<int> partners(extension.size(), 0);
    for (int m = 0; m < r.pair_count; ++m)
        partners[static_cast<std::size_t>(r.pairs[static_cast<std::size_t>(m)].simulated - 1)] =
            r.pairs[static_cast<std::size_t>(m)].experimental;
    EXPECT_EQ(partners, (std::vector<int>{4, 2, 6, 0})) << "extension";
}

// The divisor takes both simulated rows although only the first is paired: 2 x 2 = 4 against a
// difference of 3, so 4/3. The unpaired row's 999s add nothing to the sum. With no difference at
// all the quotient would divide by zero, so a perfect fit is given exactly 1.
TEST_F(Objective, UnpairedRowsStillCountInTheDivisorAndAPerfectFitScoresOne) {
    simulated(1, 1.0, 20.0 + 3.0, 3.0, 0.0, 0.0);
    simulated(2, 9.0, 999.0, 999.0, 0.0, 0.0); // beyond every measured strain
    EXPECT_NEAR(korvo::compute_objective(s).objective, 1.0 / (3.0 / 4.0), 1e-12);
    s.maxResults = 0;
    simulated(1, 1.0, 20.0, 3.0, 0.0, 0.0);
    EXPECT_EQ(korvo::compute_objective(s).objective, 1.0);
}

TEST_F(Objective, FailedRunsScoreZero) {
    simulated(1, 1.0, 23.0, 3.0, 2.0, 6.0);
    s.ITR = s.ITRmax; // iteration limit reached
    EXPECT_EQ(korvo::compute_objective(s).objective, 0.0);
    EXPECT_FALSE(korvo::compute_objective(s).scored);
    // Put back below the limit so that the zeros that follow come from the missing rows and the
    // NaN, not from the iteration limit.
    s.ITR = 3;
    s.maxResults = 0; // no rows
    EXPECT_EQ(korvo::compute_objective(s).objective, 0.0);
    simulated(1, 1.0, NAN, 3.0, 2.0, 6.0); // not a number is not a perfect fit
    const korvo::ObjectiveResult r = korvo::compute_objective(s);
    EXPECT_EQ(r.objective, 0.0);
    EXPECT_TRUE(r.non_finite);
}

// Every simulated row pairs with the same measured row 2, so the pair count follows the simulated
// rows, not the three measured ones, and can reach max_result_rows.
TEST_F(Objective, PairsFillTheirStoreUpToTheResultCapacity) {
    for (int g = 1; g <= korvo::max_result_rows; ++g) simulated(g, 1.0, 20.0, 3.0, 2.0, 6.0);
    const korvo::ObjectiveResult r = korvo::compute_objective(s);
    EXPECT_EQ(r.pair_count, korvo::max_result_rows);
    EXPECT_EQ(r.objective, 1.0);
}

// Strain 1 pairs with measured row 2, so the Exp columns show 20, 3, 2 and 6 beside the simulated
// values. The -6 checks that a minus sign takes up one of the two separating blanks and leaves the
// columns aligned; exponents have three digits.
TEST_F(Objective, BestFitTableLayout) {
    simulated(1, 1.0, 23.0, 3.5, 2.25, -6.0);
    const korvo::ObjectiveResult r = korvo::compute_objective(s);
    const std::string table = korvo::best_fit_table(s, r);
    const std::string expected =
        "          e1   \tExp:s1-s3   \tFEM:s1-s3   \tExp:s1/s3   \tFEM:s1/s3        Exp:u        FEM:u"
        "  Exp:s1e/s3e  FEM:s1e/s3e\n"
        " 1.0000E+000  2.0000E+001  2.3000E+001  3.0000E+000  3.5000E+000  2.0000E+000  2.2500E+000"
        "  6.0000E+000 -6.0000E+000\n";
    EXPECT_EQ(table, expected);
    korvo::write_best_fit_table(s, r, dir / "t.best.txt");
    EXPECT_EQ(read_file(dir / "t.best.txt"), expected);
}

TEST(ObjectiveCaption, ThreeDecimals) {
    EXPECT_EQ(korvo::objective_caption(0.8), "0.800");
    EXPECT_EQ(korvo::objective_caption(1234.56789), "1234.568");
    // A large value changes to exponent form with eight significant digits and a three-digit
    // exponent instead of three decimals.
    EXPECT_EQ(korvo::objective_caption(123456789.0), "1.2345679E+008");
}

// The solver's table: header, then 1 + 5g numbers per line.
class SolverResults : public ::testing::Test {
  protected:
    // Each point contributes sr, sz, a zero, sr again and u. std::to_string keeps six decimals, so
    // a dz such as -0.00076 survives exactly as written, but one below 5e-7 in size would turn
    // into zero.
    static std::string record(double dz, int points, double sr, double sz, double u) {
        std::string line = "  " + std::to_string(dz);
        for (int p = 0; p < points; ++p)
            line += "  " + std::to_string(sr) + "  " + std::to_string(sz) + "  0.0  " + std::to_string(sr) +
                    "  " + std::to_string(u);
        return line + "\n";
    }
    // The iteration count is taken from the second line of the control file, so the default text
    // gives ITR = 7.
    void read(const std::string& table, const std::string& control = "Increment calculated.\n7\n") {
        write_file(dir / "t.triax.txt", table);
        write_file(dir / "t.CTR", control);
        korvo::read_solver_results(s, dir / "t.triax.txt", dir / "t.CTR");
    }
    TempDir dir;
    std::unique_ptr<korvo::KorvoState> state = std::make_unique<korvo::KorvoState>();
    korvo::KorvoState& s = *state;
};

TEST_F(SolverResults, EveryElementKindGivesTheSameRow) {
    s.h = 76.0;
    // The point count shows only in the line length, 6, 16, 21 or 46 numbers. All points carry the
    // same stresses, so the expected row is the same for each.
    for (int points : {1, 3, 4, 9}) {
        read("dz sig_r[1] ...\n" + record(-0.00076, points, -100.0, -160.0, -20.0) +
             record(-0.00152, points, -100.0, -180.0, -30.0));
        ASSERT_EQ(s.maxResults, 2) << points;
        const auto& row = s.Results[1];
        EXPECT_DOUBLE_EQ(row[1], -0.00076);
        // Solver stresses are negative in compression and change sign here. The rest follows from
        // s1 = 160, s3 = 100 and u = 20: the effective ratio is (160 - 20)/(100 - 20), the mean
        // 130, half the difference 30, and the effective mean 130 - 20 = 110.
        EXPECT_DOUBLE_EQ(row[2], 100.0); // s3
        EXPECT_DOUBLE_EQ(row[3], 160.0); // s1
        EXPECT_DOUBLE_EQ(row[6], 20.0);  // u
        EXPECT_NEAR(row[7], 1.0, 1e-12); // 0.76 mm of 76 mm
        EXPECT_DOUBLE_EQ(row[8], 60.0);
        EXPECT_DOUBLE_EQ(row[9], 1.6);
        EXPECT_DOUBLE_EQ(row[10], 140.0 / 80.0);
        EXPECT_DOUBLE_EQ(row[11], 130.0);
        EXPECT_DOUBLE_EQ(row[12], 30.0);
        EXPECT_DOUBLE_EQ(row[13], 110.0);
        EXPECT_EQ(s.ITR, 7);
    }
}

TEST_F(SolverResults, HeaderOnlyTableHasNoRows) {
    read("dz sig_r[1]\n");
    EXPECT_EQ(s.maxResults, 0);
    // Windows line ends and a blank last line must not count as a row or as a malformed one.
    read("dz sig_r[1]\r\n" + record(-0.001, 4, -1, -2, 0) + "\r\n");
    EXPECT_EQ(s.maxResults, 1);
}

TEST_F(SolverResults, MalformedTablesAndControlFilesNameFileAndLine) {
    struct Case {
        std::string table;
        std::string control;
        std::string expected;
    };
    const Case cases[] = {
        {"h\n1 2 3\n", "x\n1\n", "t.triax.txt: line 2"},
        {"h\n" + record(0, 4, 1, 2, 3) + "1 2 x 4 5 6\n", "x\n1\n", "t.triax.txt: line 3"},
        {"h\n" + record(0, 4, 1, 2, 3), "x\n", "t.CTR: line 2"},
    };
    for (const Case& c : cases) {
        try {
            read(c.table, c.control);
            ADD_FAILURE() << "accepted " << c.table;
        } catch (const korvo::KorvoError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    std::string table = "h\n";
    // The <= writes max_result_rows + 1 records, one more than the store holds, which must be
    // refused rather than cut short.
    for (int i = 0; i <= korvo::max_result_rows; ++i) table += record(0, 1, 1, 2, 3);
    EXPECT_THROW(read(table), korvo::KorvoError);
}

} // namespace
