// The main input file: the "FT09" tag, material sets filled by number with
// the factors of the modulus and the hardening thresholds, the settings and
// monitored nodes, the refusals of values the store or the run cannot use,
// and a file written on Windows read like its Unix twin.
#include "io/console_problems.h"
#include "io/main_input.h"
#include "io_test_support.h"
#include "model/model_store.h"

#include <cstring>

namespace kestrin {
namespace {

using test::fixture;
using test::read_text;

class MainInput : public test::ScratchFolder {
  protected:
    void SetUp() override {
        test::ScratchFolder::SetUp();
        model.settings = run_settings{};
        model.monitor_count = 0;
        // Garbage in every set: the reader must zero the sets the file leaves out.
        for (material_record& m : model.materials) {
            for (double& v : m.v) v = 99.0;
        }
    }
    // The specimen fixture with one piece of text replaced.
    int read_variant(const std::string& from, const std::string& to) {
        std::string text = read_text(fixture("sample.INP"));
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        test::write_text(path("variant.INP"), text);
        return read_main_input(path("variant.INP").c_str());
    }
};

TEST_F(MainInput, FillsSetsByNumberWithFactorsAndLeavesOthersZero) {
    ASSERT_EQ(read_main_input(fixture("sample.INP").c_str()), 2);

    const material_record& s3 = model.materials[3];
    EXPECT_DOUBLE_EQ(s3[mat_rho], 2.0);
    EXPECT_DOUBLE_EQ(s3[mat_E], 30000.0); // modulus column in thousands
    EXPECT_DOUBLE_EQ(s3[mat_nu], 0.3);
    EXPECT_DOUBLE_EQ(s3[mat_phi0], 25.0);
    EXPECT_DOUBLE_EQ(s3[mat_c0], 5.0);
    EXPECT_EQ(s3[mat_kf1], 0.5 * 0.01); // thresholds in percent: exactly x 0.01
    EXPECT_EQ(s3[mat_kf2], 1.0 * 0.01);
    EXPECT_DOUBLE_EQ(s3[mat_phip], 30.0);
    EXPECT_EQ(s3[mat_kc1], 0.5 * 0.01);
    EXPECT_EQ(s3[mat_kc2], 1.0 * 0.01);
    EXPECT_DOUBLE_EQ(s3[mat_cp], 10.0);
    EXPECT_EQ(s3[mat_kf3], 2.0 * 0.01);
    EXPECT_DOUBLE_EQ(s3[mat_phir], 28.0);
    EXPECT_EQ(s3[mat_kc3], 2.0 * 0.01);
    EXPECT_DOUBLE_EQ(s3[mat_cr], 5.0);
    EXPECT_DOUBLE_EQ(s3[mat_psif], 0.5);
    EXPECT_DOUBLE_EQ(s3[mat_psir], 5.0);
    EXPECT_DOUBLE_EQ(model.materials[1][mat_Kw], 2.2e5);
    EXPECT_DOUBLE_EQ(model.materials[1][mat_E], 12500.0);

    for (int set : {0, 2, 4, 49}) {
        for (int f = 0; f < material_field_count; ++f)
            EXPECT_EQ(model.materials[set][f], 0.0) << set << " " << f;
    }
}

TEST_F(MainInput, ReadsSettingsMonitoredNodesAndInitialState) {
    ASSERT_EQ(read_main_input(fixture("sample.INP").c_str()), 2);
    const run_settings& s = model.settings;
    EXPECT_EQ(s.MatIdent, 1);
    EXPECT_DOUBLE_EQ(s.dLoad, 0.1);
    EXPECT_DOUBLE_EQ(s.LoadEnd, 1.0);
    EXPECT_EQ(s.AutoStep, 4);
    EXPECT_DOUBLE_EQ(s.RedFactor, 1.0);
    EXPECT_DOUBLE_EQ(s.ViolCrit, 0.05);
    EXPECT_DOUBLE_EQ(s.CritLimit, 1.0e-3);
    EXPECT_DOUBLE_EQ(s.SStol, 0.001);
    EXPECT_EQ(s.SSmax, 3); // stored as read; the driver corrects it
    EXPECT_DOUBLE_EQ(s.ErrTol, 0.001);
    EXPECT_EQ(s.ITmax, 100);
    EXPECT_DOUBLE_EQ(s.OverRelax, 1.5);
    EXPECT_DOUBLE_EQ(s.CollapseErr, 0.5);
    EXPECT_EQ(s.DEPuse, 1);
    EXPECT_EQ(s.ViscoFlag, 0);
    EXPECT_EQ(s.VpStepOpt, 0);
    ASSERT_EQ(model.monitor_count, 2);
    EXPECT_EQ(model.monitor_nodes[0], 4);
    EXPECT_EQ(model.monitor_nodes[1], 2);
    EXPECT_DOUBLE_EQ(s.ConsStress, -100.0);
    EXPECT_DOUBLE_EQ(s.PoreP0, 0.0);
    EXPECT_EQ(s.TriaxOut, 1);
}

TEST_F(MainInput, WindowsFileReadsLikeItsUnixTwin) {
    ASSERT_EQ(read_main_input(fixture("sample.INP").c_str()), 2);
    const model_store unix_copy = model;
    ASSERT_EQ(read_main_input(fixture("sample_windows.INP").c_str()), 2);
    EXPECT_EQ(std::memcmp(&unix_copy.settings, &model.settings, sizeof model.settings), 0);
    EXPECT_EQ(std::memcmp(unix_copy.materials, model.materials, sizeof model.materials), 0);
    EXPECT_EQ(std::memcmp(unix_copy.monitor_nodes, model.monitor_nodes, sizeof model.monitor_nodes), 0);
}

// Values after the 18 on a material line, up to its end: 19 the stiffness
// exponent m, 20 its reference stress (100 when the line stops before it),
// 21 to 27 the state law. The heading may name the extra columns; a line of
// 18 keeps the values of today's model; a Windows line end reads the same.
TEST_F(MainInput, ReadsTheOptionalValuesUpToTheLineEnd) {
    struct optional_case {
        const char* heading_end;
        const char* line_end;
        double m, p_ref, e0, e_max, e_min, Q, R, a_phi, a_psi;
    };
    const optional_case cases[] = {
        {"psif psir\n", "5 0.5 5 0.6\n", 0.6, 100.0, 0, 0, 0, 0, 0, 0, 0},
        {"psif psir m p_ref\n", "5 0.5 5 0.6 50\n", 0.6, 50.0, 0, 0, 0, 0, 0, 0, 0},
        {"psif psir m p_ref e0 emax emin Q R aphi apsi\r\n",
         "5 0.5 5 0.8 100 0.75 1.054 0.677 10 1 3 3.75\r\n", 0.8, 100.0, 0.75, 1.054, 0.677, 10.0, 1.0, 3.0,
         3.75},
        {"psif psir m p_ref\n", "5 0.5 5\n", 0.0, 100.0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const optional_case& c : cases) {
        std::string text = read_text(fixture("sample.INP"));
        text.replace(text.find("psif psir\n"), 10, c.heading_end);
        text.replace(text.find("5 0.5 5\n"), 8, c.line_end);
        test::write_text(path("optional.INP"), text);
        ASSERT_EQ(read_main_input(path("optional.INP").c_str()), 2) << c.line_end << read_problem();
        const material_record& s3 = model.materials[3];
        EXPECT_DOUBLE_EQ(s3[mat_psir], 5.0) << c.line_end;
        const double expected[] = {c.m, c.p_ref, c.e0, c.e_max, c.e_min, c.Q, c.R, c.a_phi, c.a_psi};
        for (int f = mat_m; f <= mat_apsi; ++f)
            EXPECT_DOUBLE_EQ(s3[f], expected[f - mat_m]) << c.line_end << f;
        // The next line, of 18 values, is today's material.
        const material_record& s1 = model.materials[1];
        EXPECT_DOUBLE_EQ(s1[mat_E], 12500.0) << c.line_end;
        EXPECT_DOUBLE_EQ(s1[mat_psir], 3.0) << c.line_end;
        EXPECT_EQ(s1[mat_m], 0.0);
        EXPECT_EQ(s1[mat_e0], 0.0);
        EXPECT_DOUBLE_EQ(model.settings.dLoad, 0.1) << "the sections after the materials are read";
    }
}

TEST_F(MainInput, TagMustBeExactlyFT09) {
    struct tag_case {
        const char* tag;
        int expected;
    };
    for (const tag_case& c : {tag_case{"FT09", 2}, tag_case{"ft09", 0}, tag_case{"FT09x", 0},
                              tag_case{"FT0", 0}, tag_case{"FT08", 0}, tag_case{"XFT09", 0}}) {
        EXPECT_EQ(read_variant("FT09", c.tag), c.expected) << c.tag;
    }
}

TEST_F(MainInput, MissingFileGivesZeroAndNamesTheFile) {
    EXPECT_EQ(read_main_input(path("absent.INP").c_str()), 0);
    EXPECT_NE(std::string(read_problem()).find("absent.INP"), std::string::npos);
}

TEST_F(MainInput, NonPositiveSetCountIsReturnedForTheDriverToReject) {
    // A count of 0 or less reads no material line: drop both lines.
    std::string text = read_text(fixture("sample.INP"));
    const std::size_t first = text.find("3 2.0 30");
    const std::size_t after = text.find("Load stepping");
    text.erase(first, after - first);
    text.replace(text.find("2 1\nset"), 3, "-2 1");
    test::write_text(path("negative.INP"), text);
    EXPECT_EQ(read_main_input(path("negative.INP").c_str()), -2);
    EXPECT_DOUBLE_EQ(model.settings.dLoad, 0.1); // the rest of the file is still read
}

TEST_F(MainInput, ZeroMonitoredNodesReadsNone) {
    EXPECT_EQ(read_variant("2 4 2\n", "0\n"), 2);
    EXPECT_EQ(model.monitor_count, 0);
    EXPECT_DOUBLE_EQ(model.settings.ConsStress, -100.0);
    EXPECT_EQ(model.settings.TriaxOut, 1);
}

// Values the store cannot hold or that make the run meaningless are refused
// with a reason that names the file (and the material set where there is one).
TEST_F(MainInput, RefusesValuesTheRunCannotUse) {
    struct refusal {
        const char* from;
        const char* to;
        const char* reason_mentions;
    };
    const refusal cases[] = {
        {"\n3 2.0 30", "\n57 2.0 30", "set number 57"},
        {"\n3 2.0 30", "\n-1 2.0 30", "set number -1"},
        {"2 4 2\n", "11 0 1 2 3 4 5 6 7 8 9 10\n", "11 monitored nodes"},
        {"2 4 2\n", "2 4 12\n", "monitored node 12"},
        {"2 4 2\n", "2 -1 2\n", "monitored node -1"},
        {"0.1 1.0 4 1.0", "0 1.0 4 1.0", "dLoad"},
        {"0.1 1.0 4 1.0", "-0.1 1.0 4 1.0", "dLoad"},
        {"0.1 1.0 4 1.0", "0.1 0 4 1.0", "LoadEnd"},
        {"\n3 2.0 30", "\n3 2.0 nan", "material set 3: value 2 of 18"},
        {"5 0.5 5\n", "5 0.5 inf\n", "material set 3: value 18 of 18"},
        {"0.1 1.0 4 1.0", "inf 1.0 4 1.0", "dLoad"},
        {"0.1 1.0 4 1.0", "0.1 inf 4 1.0", "load increments"},   // the stage would never end
        {"0.1 1.0 4 1.0", "1e-20 1.0 4 1.0", "load increments"}, // beyond the increment counter
        {"0.1 1.0 4 1.0", "0.1 1.0 4 0", "RedFactor"},
        {"30 0.3 0 25", "30 0.5 0 25", "material set 3"},
        {"12.5 0.25 2.2", "12.5 -1 2.2", "material set 1"},
        {"-100 0 1", "-100 0", "TriaxOut"},
        {"0.5 1 0 0", "0.5 one 0 0", "DEPuse"},
        // the optional values after the 18
        {"5 0.5 5\n", "5 0.5 5 1.2\n", "material set 3: stiffness exponent m 1.2 outside 0..1"},
        {"5 0.5 5\n", "5 0.5 5 -0.1\n", "stiffness exponent m -0.1"},
        {"5 0.5 5\n", "5 0.5 5 0.5 0\n", "reference stress p_ref 0 must be above 0"},
        {"5 0.5 5\n", "5 0.5 5 0.5 nan\n", "material set 3: value 20 of 20 is not a finite number"},
        {"5 0.5 5\n", "5 0.5 5 0.5 100 0.7\n", "21 values; the state law needs all of values 21 to 27"},
        {"5 0.5 5\n", "5 0.5 5 0.5 100 0.7 0.6 0.7 10 1 3 3.75\n", "e_max > e_min >= 0"},
        {"5 0.5 5\n", "5 0.5 5 0.5 100 -0.7 1.0 0.6 10 1 3 3.75\n", "e0 > 0"},
        {"5 0.5 5\n", "5 0.5 5 0.5 100 0.7 1.0 0.6 10 1 3 3.75 9 0.45 0 1\n",
         "material set 3 has more than 30 values"},
        // the compression cap: E_oed (x 1000), K0nc, p_p0
        {"5 0.5 5\n", "5 0.5 5 0.5 100 0 0 0 0 0 0 0 -2\n", "E_oed,ref must not be below 0"},
        {"5 0.5 5\n", "5 0.5 5 0.5 100 0 0 0 0 0 0 0 2 1.2\n", "K0nc must lie in 0..1"},
        {"5 0.5 5\n", "5 0.5 5 0.5 100 0 0 0 0 0 0 0 2 0.5 -10\n", "p_p0 must not be below 0"},
        {"5 0.5 5\n", "5 0.5 5 0.5 100 0 0 0 0 0 0 0 5000 0.5\n",
         "not below the elastic response of normally consolidated oedometric loading"},
    };
    for (const refusal& c : cases) {
        EXPECT_EQ(read_variant(c.from, c.to), 0) << c.to;
        const std::string reason = read_problem();
        EXPECT_NE(reason.find("variant.INP"), std::string::npos) << reason;
        EXPECT_NE(reason.find(c.reason_mentions), std::string::npos) << reason;
    }
}

} // namespace
} // namespace kestrin
