// Volumetric strain: the corner displacements, the monitor file and the
// objective's volumetric term.
#include "korvo_error.h"
#include "simulated_results.h"
#include "test_files.h"
#include "volumetric_strain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using korvo_test::TempDir;
using korvo_test::write_file;

// A cylinder of height h and radius r whose top moves by uz and whose side
// moves by ur keeps the volume pi (r + ur)^2 (h + uz); to first order its
// volumetric strain (compression positive) is -uz/h - 2 ur/r.
TEST(VolumetricStrain, CornerDisplacementsOfAUniformCylinder) {
    struct Case {
        const char* what;
        double ur_m, uz_m, expected_percent;
    };
    // h = 76 mm, r = 19 mm.
    const Case cases[] = {
        {"no radial movement: eps_v = eps_a", 0.0, -0.00076, 1.0},
        {"isochoric: radial strain half the axial", 0.000095, -0.00076, 0.0},
        {"elastic, nu = 0.25: eps_v = (1 - 2 nu) eps_a", 0.0000475, -0.00076, 0.5},
        {"dilating", 0.00019, -0.00076, -1.0},
        {"isotropic compression", -0.000019, -0.000076, 0.3},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(korvo::volumetric_strain_percent(c.ur_m, c.uz_m, 76.0, 19.0), c.expected_percent, 1e-12)
            << c.what;
}

std::string monitor_line(int increment, const char* ur, const char* uz, const char* end = "\n") {
    return "inc: " + std::to_string(increment) + "  u(act).x: " + ur + "  u(act).y: " + uz +
           "  u(inc).x: 0.000000E+000  u(inc).y: 0.000000E+000" + end;
}

TEST(VolumetricStrain, LastMonitorLinesFollowTheTriaxialRows) {
    TempDir dir;
    // The geostatic increment, then two loading increments; Windows line
    // ends and two-digit exponents read the same.
    write_file(dir / "t.4.TXT", monitor_line(1, "-1.0E-009", "-1.4E-006", "\r\n") +
                                    monitor_line(2, "5.7E-06", "-7.6E-05", "\r\n") +
                                    monitor_line(3, "1.9000E-004", "-7.6000E-004", "\r\n"));
    const auto strains = korvo::simulated_volumetric_strains(dir / "t.4.TXT", 2, 76.0, 19.0);
    ASSERT_EQ(strains.size(), 2u);
    EXPECT_NEAR(strains[0], 0.1 - 2.0 * 0.03, 1e-12);
    EXPECT_NEAR(strains[1], -1.0, 1e-12);
}

TEST(VolumetricStrain, MonitorFileFaultsNameTheFile) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string text;
        int rows;
        const char* message;
    };
    const Case cases[] = {
        {"fewer increments than rows", monitor_line(1, "0.0", "0.0"), 2, "fewer than the 2 rows"},
        {"a word instead of a displacement", monitor_line(1, "abc", "0.0"), 1, "line 1"},
        {"a line cut short", "inc: 1  u(act).x: 1.0E-005\n", 1, "line 1"},
        {"a non-finite displacement", monitor_line(1, "nan", "0.0"), 1, "not finite"},
    };
    for (const Case& c : cases) {
        write_file(dir / "m.TXT", c.text);
        try {
            korvo::simulated_volumetric_strains(dir / "m.TXT", c.rows, 76.0, 19.0);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const korvo::KorvoError& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find(dir / "m.TXT"), std::string::npos) << c.what << ": " << text;
            EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
        }
    }
}

// Measured rows at strains 0, 1, 2 % with deviator 10, 20, 30, stress ratio
// 2, 3, 4 and volumetric strain 0, -1, -3 %: the weight of a volumetric
// difference is the peak deviator over the largest |eps_v|, 30 / 3 = 10.
class VolumetricObjective : public ::testing::Test {
  protected:
    void SetUp() override {
        s.h = 76.0;
        s.r = 19.0;
        s.ITRmax = 100;
        s.ITR = 3;
        s.maxData = 3;
        const double ev[3] = {0.0, -1.0, -3.0};
        for (int j = 1; j <= 3; ++j) {
            auto& row = s.Data[static_cast<std::size_t>(j)];
            row[5] = j - 1;
            row[15] = 10.0 * j;
            row[13] = 1.0 + j;
            row[korvo::volumetric_column] = ev[j - 1];
        }
        // Two simulated rows at strains 1 and 2 %: deviator off by 3 and 4,
        // ratios exact, volumetric strain off by 0.2 and -0.1.
        const double sim[2][4] = {{1.0, 23.0, 3.0, -0.8}, {2.0, 34.0, 4.0, -3.1}};
        for (int g = 1; g <= 2; ++g) {
            auto& row = s.Results[static_cast<std::size_t>(g)];
            row[7] = sim[g - 1][0];
            row[8] = sim[g - 1][1];
            row[9] = sim[g - 1][2];
            s.SimulatedVolumetric[static_cast<std::size_t>(g)] = sim[g - 1][3];
        }
        s.maxResults = 2;
    }
    std::unique_ptr<korvo::KorvoState> state = std::make_unique<korvo::KorvoState>();
    korvo::KorvoState& s = *state;
};

TEST_F(VolumetricObjective, TermWeightedByPeakDeviatorOverVolumetricRange) {
    EXPECT_TRUE(korvo::carries_volumetric_strain(s));
    EXPECT_DOUBLE_EQ(korvo::volumetric_weight(s), 10.0);
    struct Case {
        bool volumetric;
        double expected;
    };
    // Without: S = 9 + 16 = 25 over 2 quantities x 2 rows -> 1 / 1.25.
    // With: S = 25 + (10 x 0.2)^2 + (10 x 0.1)^2 = 30 over 3 x 2 -> 6 / sqrt(30).
    for (Case c : {Case{false, 0.8}, Case{true, 6.0 / std::sqrt(30.0)}}) {
        s.VolumetricAnalysis = c.volumetric;
        const korvo::ObjectiveResult result = korvo::compute_objective(s);
        EXPECT_TRUE(result.scored);
        EXPECT_NEAR(result.objective, c.expected, 1e-12) << "volumetric " << c.volumetric;
    }
}

TEST_F(VolumetricObjective, BestFitTableGainsTwoColumnsOnlyWithTheOption) {
    s.VolumetricAnalysis = false;
    const std::string plain = korvo::best_fit_table(s, korvo::compute_objective(s));
    s.VolumetricAnalysis = true;
    const std::string with = korvo::best_fit_table(s, korvo::compute_objective(s));
    const std::string plain_head = plain.substr(0, plain.find('\n'));
    const std::string with_head = with.substr(0, with.find('\n'));
    EXPECT_EQ(plain_head.find("ev"), std::string::npos);
    EXPECT_EQ(with_head, plain_head + "       Exp:ev       FEM:ev");
    // Second line: the pair at 1 %: nine values as before, then -1 and -0.8.
    const std::string plain_row =
        plain.substr(plain.find('\n') + 1, plain.find('\n', plain.find('\n') + 1) - plain.find('\n') - 1);
    const std::string with_row =
        with.substr(with.find('\n') + 1, with.find('\n', with.find('\n') + 1) - with.find('\n') - 1);
    EXPECT_EQ(with_row, plain_row + " -1.0000E+000 -8.0000E-001");
}

TEST_F(VolumetricObjective, FileWithoutVolumetricStrain) {
    for (int j = 1; j <= 3; ++j) s.Data[static_cast<std::size_t>(j)][korvo::volumetric_column] = 0.0;
    EXPECT_FALSE(korvo::carries_volumetric_strain(s));
    EXPECT_EQ(korvo::volumetric_weight(s), 0.0);
}

} // namespace
