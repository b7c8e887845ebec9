// korvo --new-test: a working folder for a measured test, run by the real solver.
#include "bound_check.h"
#include "experimental_file.h"
#include "evaluator.h"
#include "import_table.h"
#include "joint_summary.h"
#include "new_test.h"
#include "number_text.h"
#include "objective.h"
#include "oedometer_pairs.h"
#include "oedometer_held_values.h"
#include "parameter_names.h"
#include "range_widening.h"
#include "identifiability.h"
#include "identifiability_run.h"
#include "outline_volume.h"
#include "posix_platform.h"
#include "series_tests.h"
#include "simulated_results.h"
#include "solver_template.h"
#include "test_files.h"
#include "test_kind.h"
#include "volumetric_strain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

namespace {

using korvo_test::exists;
using korvo_test::read_file;
using korvo_test::TempDir;
using korvo_test::write_file;

// A measured file: first row at confining stress s3 (u = 0), last row at
// axial strain last_strain.
std::string measured(double h, double r, double s3, double last_strain) {
    std::ostringstream t;
    t << "h=" << h << " r=" << r << "\nc1 c2 u ev e1 c6 c7 c8 c9 p q p' s1/s3 s1'/s3' s1-s3\n";
    t << "0 0 0 0 0 0 0 0 0 " << s3 << " 0 " << s3 << " 1 1 0\n";
    t << "0 0 0 0 " << last_strain << " 0 0 0 0 " << s3 + 50 << " 50 " << s3 + 50 << " " << (s3 + 100) / s3
      << " " << (s3 + 100) / s3 << " 100\n";
    return t.str();
}

std::string make(const korvo::NewTestRequest& request) {
    std::string report;
    return korvo::make_new_test(request, report);
}

int run_solver(const std::string& fem_dir, const std::string& name) {
    const std::string command =
        "cd " + fem_dir + " && " + KESTRIN_BIN + " " + fem_dir + name + " K0 >solver.log 2>&1";
    return std::system(command.c_str());
}

double material_value(const std::string& inp, int column) {
    std::istringstream lines(inp);
    std::string line;
    for (int i = 0; i < 6; ++i) std::getline(lines, line);
    std::istringstream fields(line);
    double value = 0.0;
    for (int i = 0; i <= column; ++i) fields >> value;
    return value;
}

// Specimen 76 x 19 mm (height x radius) at 100 kPa, measured to 10 %: 100
// steps of 0.1 %. The centres of the sand ranges (E 52.5 MPa, nu 0.275,
// phi0 20 deg) keep the first step elastic: at constant cell pressure the
// radial strain is -nu times the axial one, so eps_v = (1 - 2 nu) eps_a.
TEST(NewTest, SolverRunsTheFolderToTheLastMeasuredStrain) {
    TempDir dir;
    write_file(dir / "triax.exp.txt", measured(76.0, 19.0, 100.0, 10.0));
    korvo::NewTestRequest request;
    request.dir = dir / "work";
    request.measured_path = dir / "triax.exp.txt";
    ASSERT_EQ(make(request), "");
    for (const char* file :
         {"work/triax.exp.txt", "work/FEM/triax.INP", "work/FEM/triax.MSH.INP", "work/FEM/triax.BMP",
          "work/FEM/triax.LOAD.INP", "work/FEM/triax.DISP.INP", "work/GA/triax.GA"})
        EXPECT_TRUE(exists(dir / file)) << file;
    EXPECT_EQ(read_file(dir / "work/triax.exp.txt"), read_file(dir / "triax.exp.txt"));

    const std::string fem = dir / "work/FEM/";
    ASSERT_EQ(run_solver(fem, "triax"), 0) << read_file(fem + "solver.log");
    auto state = std::make_unique<korvo::KorvoState>();
    korvo::KorvoState& s = *state;
    korvo::read_experimental_file(s, dir / "work/triax.exp.txt");
    korvo::read_solver_results(s, fem + "triax.triax.txt", fem + "triax.CTR");
    ASSERT_EQ(s.maxResults, 101);
    // Confining stress, compression positive, and held to the end (the
    // self weight adds less than 0.01 kPa radially).
    EXPECT_NEAR(s.Results[1][2], 100.0, 0.01);
    EXPECT_NEAR(s.Results[101][2], 100.0, 0.01);
    EXPECT_NEAR(s.Results[101][7], 10.0, 1e-9); // last measured strain reached
    const auto strains = korvo::simulated_volumetric_strains(fem + "triax.2.TXT", s.maxResults, 76.0, 19.0);
    EXPECT_NEAR(strains[1], (1.0 - 2.0 * 0.275) * 0.1, 1e-6);
    // Both outer corners are monitored, so the volumetric strain is the
    // specimen's volume change; the specimen stays a uniform cylinder, so
    // it is the top corner's eps_a + 2 eps_r at every row.
    korvo::read_solver_template(s, fem + "triax.INP");
    s.names.FEMname = "triax";
    ASSERT_TRUE(korvo::read_specimen_outline(fem + "triax.MSH.INP", s.MonitorNodes, s.Outline));
    ASSERT_TRUE(korvo::outline_is_monitored(s.Outline));
    korvo::read_simulated_volumetric(s, fem + "triax.2.TXT");
    for (int g = 1; g <= s.maxResults; ++g)
        EXPECT_NEAR(s.SimulatedVolumetric[static_cast<std::size_t>(g)],
                    strains[static_cast<std::size_t>(g - 1)], 1e-5)
            << "row " << g;
    // The first elastic step: E = dq / d eps_a (the self weight already gives q about 0.75 kPa).
    EXPECT_NEAR((s.Results[2][8] - s.Results[1][8]) / 0.001, 52500.0, 5.0);
}

TEST(NewTest, TestsShareAFolderAndNoFileIsReplaced) {
    TempDir dir;
    write_file(dir / "a.exp.txt", measured(76.0, 19.0, 100.0, 10.0));
    write_file(dir / "b.EXP.TXT", measured(100.0, 25.0, 200.0, 15.0));
    korvo::NewTestRequest request;
    request.dir = dir / "work";
    request.measured_path = dir / "a.exp.txt";
    ASSERT_EQ(make(request), "");
    const std::string a_input = read_file(dir / "work/FEM/a.INP");

    korvo::NewTestRequest second = request;
    second.measured_path = dir / "b.EXP.TXT";
    second.steps = 50;
    ASSERT_EQ(make(second), "");
    EXPECT_TRUE(exists(dir / "work/b.exp.txt"));
    // 50 steps to 15 % of 100 mm: 0.3 mm a step; the confining stress 200 kPa.
    EXPECT_NE(read_file(dir / "work/FEM/b.DISP.INP").find("-3.0000000000E-004"), std::string::npos);
    EXPECT_NE(read_file(dir / "work/FEM/b.INP").find("\n0.02 1.0 0 1.0\n"), std::string::npos);
    EXPECT_NE(read_file(dir / "work/FEM/b.INP").find("\n-200 0 1\n"), std::string::npos);
    ASSERT_EQ(run_solver(dir / "work/FEM/", "b"), 0);

    // The same test again: refused, nothing changed.
    const std::string error = make(request);
    EXPECT_NE(error.find("exists already"), std::string::npos) << error;
    EXPECT_EQ(read_file(dir / "work/FEM/a.INP"), a_input);
    // Another measurement under a name already taken: refused.
    write_file(dir / "other/a.exp.txt", "");
    std::filesystem::create_directories(dir / "other");
    write_file(dir / "other/a.exp.txt", measured(76.0, 19.0, 300.0, 5.0));
    korvo::NewTestRequest clash = request;
    clash.measured_path = dir / "other/a.exp.txt";
    EXPECT_NE(make(clash).find("another measured file"), std::string::npos);
    EXPECT_EQ(read_file(dir / "work/a.exp.txt"), read_file(dir / "a.exp.txt"));
}

TEST(NewTest, UndrainedFluidStiffnessIsAHundredSkeletons) {
    TempDir dir;
    write_file(dir / "u.exp.txt", measured(76.0, 19.0, 100.0, 10.0));
    korvo::NewTestRequest request;
    request.dir = dir.path();
    request.measured_path = dir / "u.exp.txt";
    request.undrained = true;
    ASSERT_EQ(make(request), "");
    // Bulk modulus of the skeleton K' = E / (3 (1 - 2 nu)) at E 52.5 MPa, nu 0.275.
    const double expected = std::round(100.0 * 52500.0 / (3.0 * (1.0 - 2.0 * 0.275)));
    EXPECT_DOUBLE_EQ(korvo::undrained_fluid_stiffness(52.5, 0.275), expected);
    EXPECT_NEAR(material_value(read_file(dir / "FEM/u.INP"), 4), expected, 0.5);
    const std::string ga = read_file(dir / "GA/u.GA");
    EXPECT_NE(ga.find("Kw_min 3888889\nKw_max 3888889\nKw_bits 1\n"), std::string::npos) << ga;
    EXPECT_EQ(ga.rfind("Triaxial undrained identification\n", 0), 0u);
}

TEST(NewTest, ClayRangesDifferWhereClayDiffers) {
    korvo::ParameterRange sand[18], clay[18];
    korvo::search_ranges(false, false, sand);
    korvo::search_ranges(true, false, clay);
    for (int i = 0; i < 18; ++i) {
        EXPECT_LE(sand[i].min, sand[i].max) << sand[i].name;
        EXPECT_LE(clay[i].min, clay[i].max) << clay[i].name;
    }
    // Friction thresholds in order, so that the strength law never jumps back.
    EXPECT_LE(sand[6].max, sand[7].min);
    EXPECT_LE(sand[7].max, sand[12].min);
    EXPECT_LT(clay[8].max, sand[8].max);   // lower peak friction
    EXPECT_GT(clay[11].max, clay[11].min); // cohesion searched
    EXPECT_EQ(sand[11].max, sand[11].min);
}

// The import example's synthetic table was made from a material that the
// sand ranges contain, with the values they hold fixed.
TEST(NewTest, ImportExampleTruthLiesInTheSandRanges) {
    std::ifstream in(std::string(KORVO_TEST_DATA) + "/../../../examples/import/true_parameters.txt");
    ASSERT_TRUE(in.good());
    korvo::ParameterRange sand[18];
    korvo::search_ranges(false, false, sand);
    int found = 0;
    for (std::string name; in >> name;) {
        if (name[0] == '#') {
            std::getline(in, name);
            continue;
        }
        double value = 0.0;
        ASSERT_TRUE(in >> value) << name;
        for (const korvo::ParameterRange& range : sand) {
            if (name != range.name) continue;
            ++found;
            EXPECT_GE(value, range.min) << name;
            EXPECT_LE(value, range.max) << name;
        }
    }
    EXPECT_EQ(found, 18);
}

TEST(NewTest, Refusals) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string file, text;
        int steps;
        const char* expected;
    };
    const Case cases[] = {
        {"not an .exp.txt", "t.txt", measured(76, 19, 100, 10), 100, "must end in .exp.txt"},
        {"too many steps", "t.exp.txt", measured(76, 19, 100, 10), 1000, "--steps"},
        {"a specimen the material map cannot cover", "t.exp.txt", measured(100, 100, 100, 10), 100,
         "more than the solver's 200"},
        {"a tension for confining stress", "t.exp.txt", measured(76, 19, -10, 10), 100, "confining stress"},
        {"no strain", "t.exp.txt", measured(76, 19, 100, 0), 100, "axial strain"},
    };
    for (const Case& c : cases) {
        write_file(dir / c.file, c.text);
        korvo::NewTestRequest request;
        request.dir = dir / "work";
        request.measured_path = dir / c.file;
        request.steps = c.steps;
        const std::string error = make(request);
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(exists(dir / "work/FEM")) << c.what;
    }
}

// A measured test of 41 rows at effective cell pressure s3: a hyperbolic
// deviator to 12 % axial strain, dilating (drained) or with a pore pressure
// that rises and falls (undrained).
std::string curve_file(const std::string& path, double s3, bool undrained, double void_ratio = 0.0) {
    std::vector<korvo::MeasuredRow> rows;
    for (int i = 0; i <= 40; ++i) {
        const double e = 0.3 * i, q = 4.0 * s3 * e / (1.0 + e);
        korvo::MeasuredRow row;
        row.e1 = e;
        row.u = undrained ? s3 * (0.3 * e / (1.0 + e * e / 4.0)) : 0.0;
        row.ev = undrained ? 0.0 : 0.1 * e - 0.02 * e * e;
        row.s3 = s3 + row.u;
        row.s1 = row.s3 + q;
        rows.push_back(row);
    }
    korvo::write_experimental_file(path, 76.0, 19.0, rows, korvo::LabTest::compression, void_ratio);
    return path;
}

// A drained test whose deviator rises to a peak near 4.5 % and softens
// (friction 35.3 deg at the peak, 32.5 deg at the end), as dense sand does.
std::string peaked_curve_file(const std::string& path, double s3) {
    std::vector<korvo::MeasuredRow> rows;
    for (int i = 0; i <= 40; ++i) {
        const double e = 0.3 * i, q = 4.0 * s3 * e / (1.0 + e) / (1.0 + 0.05 * e);
        korvo::MeasuredRow row;
        row.e1 = e;
        row.ev = 0.1 * e - 0.02 * e * e;
        row.s3 = s3;
        row.s1 = row.s3 + q;
        rows.push_back(row);
    }
    korvo::write_experimental_file(path, 76.0, 19.0, rows);
    return path;
}

// The bounds of one parameter in a GA file: the lines "NAME_min v" and "NAME_max v".
std::pair<double, double> ga_bounds(const std::string& ga, const std::string& name) {
    std::istringstream lines(ga);
    double low = 0.0, high = 0.0;
    for (std::string label; lines >> label;) {
        if (label == name + "_min") lines >> low;
        if (label == name + "_max") lines >> high;
    }
    return {low, high};
}

// The printed command scores the volume change of a drained file that
// records it, and only then.
TEST(NewTest, CommandScoresTheVolumeChangeOfADrainedFileThatRecordsIt) {
    TempDir dir;
    struct Case {
        const char* name;
        bool undrained, flat_ev, volumetric;
    };
    for (const Case c : {Case{"dilating", false, false, true}, Case{"no_ev", false, true, false},
                         Case{"undrained", true, false, false}}) {
        const std::string path = dir / (std::string(c.name) + ".exp.txt");
        if (c.flat_ev)
            write_file(path, measured(76.0, 19.0, 100.0, 10.0));
        else
            curve_file(path, 100.0, c.undrained);
        korvo::NewTestRequest request;
        request.dir = dir / c.name;
        request.measured_path = path;
        request.undrained = c.undrained;
        std::string report;
        ASSERT_EQ(korvo::make_new_test(request, report), "") << c.name;
        const std::size_t command = report.find("Identify with:");
        ASSERT_NE(command, std::string::npos) << report;
        const std::string line =
            report.substr(command, report.find('\n', report.find('\n', command) + 1) - command);
        EXPECT_EQ(line.find(" --volumetric") != std::string::npos, c.volumetric) << c.name << ": " << line;
        EXPECT_EQ(line.find(" --effective") != std::string::npos, c.undrained) << c.name << ": " << line;
        // An undrained test alone: three times the starts, each as long as a
        // drained test's.
        const int starts = c.undrained ? korvo::new_undrained_test_starts : korvo::new_test_starts;
        ASSERT_NE(line.rfind(" --starts "), std::string::npos) << c.name << ": " << line;
        EXPECT_EQ(line.substr(line.rfind(" --starts ")), " --starts " + std::to_string(starts))
            << c.name << ": " << line;
        const std::string ga = read_file(dir / (std::string(c.name) + "/GA/" + c.name + ".GA"));
        EXPECT_NE(ga.find(std::string("GenMax    ") + (c.undrained ? "180" : "60") + "\n"), std::string::npos)
            << c.name;
    }
}

// Tests of one material added to a folder one after another: from the
// second on, one shared GA file covers them all with the cohesions free and
// the joint command is printed; each test keeps its own files.
TEST(NewTest, SeriesFolderSharesOneGaFile) {
    TempDir dir;
    std::string reports;
    int made = 0;
    for (double s3 : {50.0, 100.0, 200.0}) {
        korvo::NewTestRequest request;
        request.dir = dir / "series";
        const std::string name = s3 < 75.0 ? "t50" : s3 < 150.0 ? "t100" : "t200";
        request.measured_path = curve_file(dir / (name + ".exp.txt"), s3, false);
        std::string report;
        ASSERT_EQ(korvo::make_new_test(request, report), "");
        ++made;
        EXPECT_EQ(exists(dir / "series/GA/series.GA"), made >= 2) << report;
        EXPECT_TRUE(exists(dir / ("series/" + name + ".estimates.txt")));
        reports = report;
    }
    EXPECT_TRUE(exists(dir / "series/GA/series.GA.previous")); // the two-test file kept
    const std::string ga = read_file(dir / "series/GA/series.GA");
    EXPECT_EQ(ga.rfind("Triaxial drained series\n", 0), 0u);
    for (const char* name : {"c0", "cp", "cr"}) {
        EXPECT_EQ(ga_bounds(ga, name).first, 0.0) << name;
        EXPECT_GT(ga_bounds(ga, name).second, 0.0) << name;
    }
    // The shared ranges hold every test's own.
    for (const char* test : {"t50", "t100", "t200"}) {
        const std::string own = read_file(dir / "series/GA/" + test + ".GA");
        for (const char* name : {"E", "phip", "phir", "psif"}) {
            EXPECT_LE(ga_bounds(ga, name).first, ga_bounds(own, name).first) << test << " " << name;
            EXPECT_GE(ga_bounds(ga, name).second, ga_bounds(own, name).second) << test << " " << name;
        }
    }
    const std::string joint = "--exp " + (dir / "series/t100.exp.txt") + " --fem " +
                              (dir / "series/FEM/t100.INP") + " --exp " + (dir / "series/t200.exp.txt");
    EXPECT_NE(reports.find(joint), std::string::npos) << reports;
    // Every test records its volume change: the joint command scores it.
    EXPECT_NE(reports.find("--ga " + (dir / "series/GA/series.GA") + " --volumetric --starts " +
                           std::to_string(korvo::new_test_starts) + "\n"),
              std::string::npos)
        << reports;

    // An undrained test of the same sand: told how to treat the two kinds.
    korvo::NewTestRequest undrained;
    undrained.dir = dir / "series";
    undrained.measured_path = curve_file(dir / "u100.exp.txt", 100.0, true);
    undrained.undrained = true;
    std::string report;
    ASSERT_EQ(korvo::make_new_test(undrained, report), "");
    EXPECT_NE(report.find("drained and undrained tests"), std::string::npos) << report;
    EXPECT_FALSE(exists(dir / "series/GA/series-undrained.GA")); // one undrained test is no series
    EXPECT_EQ(ga_bounds(read_file(dir / "series/GA/series.GA"), "Kw").second, 0.0);
}

// A series frees the stiffness exponent where its cell pressures differ and
// the state law where every test records its void ratio as well; held
// otherwise, the GA file keeps fewer variables and the report says why.
TEST(NewTest, SeriesFreesTheLawsItsTestsCanTellApart) {
    struct Case {
        const char* what;
        double pressures[2];
        double void_ratios[2];
        int variables;
        const char* said;
    } cases[] = {
        {"one pressure, no void ratio", {100.0, 110.0}, {0.0, 0.0}, 18, "m held at 0 (E constant)"},
        {"pressures, no void ratio", {100.0, 400.0}, {0.0, 0.0}, 20, "not every measured file records"},
        {"pressures, one void ratio missing", {100.0, 400.0}, {0.81, 0.0}, 20, "not every measured file records"},
        {"pressures and void ratios", {100.0, 400.0}, {0.817, 0.806}, 27, "state law free"},
        {"one pressure, two densities", {100.0, 105.0}, {0.70, 0.82}, 27, "state law free"},
        {"one pressure, one density", {100.0, 105.0}, {0.81, 0.81}, 18, "one cell pressure and one void ratio"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string report;
        for (int t = 0; t < 2; ++t) {
            korvo::NewTestRequest request;
            request.dir = dir / "series";
            const std::string name = std::string(1, 't') + std::to_string(t);
            request.measured_path = curve_file(dir / (name + ".exp.txt"), c.pressures[t], false, c.void_ratios[t]);
            ASSERT_EQ(korvo::make_new_test(request, report), "") << c.what;
            // A test alone keeps today's 18 values, whatever its file records.
            EXPECT_NE(read_file(dir / ("series/GA/" + name + ".GA")).find("NVariabs  18\n"), std::string::npos);
        }
        const std::string ga = read_file(dir / "series/GA/series.GA");
        EXPECT_NE(ga.find("NVariabs  " + std::to_string(c.variables) + "\n"), std::string::npos) << c.what;
        EXPECT_NE(report.find(c.said), std::string::npos) << c.what << "\n" << report;
        if (c.variables >= 20) {
            EXPECT_EQ(ga_bounds(ga, "m"), std::make_pair(0.0, c.pressures[1] > 1.5 * c.pressures[0] ? 1.0 : 0.0))
                << c.what;
            EXPECT_EQ(ga_bounds(ga, "p_ref"), std::make_pair(100.0, 100.0)) << c.what;
        }
        if (c.variables == 27) {
            // e0 1: each test's own void ratio; e_max and e_min the defaults, held.
            EXPECT_EQ(ga_bounds(ga, "e0"), std::make_pair(1.0, 1.0));
            EXPECT_EQ(ga_bounds(ga, "e_max"), std::make_pair(korvo::default_e_max, korvo::default_e_max));
            EXPECT_EQ(ga_bounds(ga, "e_min"), std::make_pair(korvo::default_e_min, korvo::default_e_min));
            for (const char* free : {"Q", "a_phi", "a_psi"})
                EXPECT_LT(ga_bounds(ga, free).first, ga_bounds(ga, free).second) << free;
            // The law replaces the peak angle and the dilatancy factor: held.
            for (const char* held : {"phip", "psif"})
                EXPECT_EQ(ga_bounds(ga, held).first, ga_bounds(ga, held).second) << held;
            EXPECT_NE(report.find("e_max 1.054 and e_min 0.677 held (recalled for this sand: defaults, change "
                                  "them in the GA file)"),
                      std::string::npos)
                << report;
        } else {
            // No state law: the friction law of the curves, which show no
            // peak, holds phip at 0 (the friction hardens towards phir).
            EXPECT_EQ(ga_bounds(ga, "phip"), std::make_pair(0.0, 0.0)) << c.what;
        }
        EXPECT_NE(report.find("Identify the series jointly with:"), std::string::npos) << report;
    }
}

TEST(NewTest, WidenAParameterInEveryGaFile) {
    TempDir dir;
    for (double s3 : {50.0, 100.0}) {
        korvo::NewTestRequest request;
        request.dir = dir / "w";
        const std::string name = s3 < 75.0 ? "t50" : s3 < 150.0 ? "t100" : "t200";
        request.measured_path = peaked_curve_file(dir / (name + ".exp.txt"), s3);
        std::string report;
        ASSERT_EQ(korvo::make_new_test(request, report), "");
    }
    const std::string before = read_file(dir / "w/GA/t50.GA");
    ASSERT_GT(ga_bounds(before, "phip").first, 0.0) << before; // a free peak angle
    const auto phip = ga_bounds(before, "phip");
    std::string report;
    ASSERT_EQ(korvo::widen_ranges(dir / "w", "phip", report), "");
    const std::string after = read_file(dir / "w/GA/t50.GA");
    const double half = (phip.second - phip.first) / 2.0;
    EXPECT_NEAR(ga_bounds(after, "phip").first, phip.first - half, 1e-9);
    EXPECT_NEAR(ga_bounds(after, "phip").second, phip.second + half, 1e-9);
    EXPECT_EQ(read_file(dir / "w/GA/t50.GA.previous"), before);
    EXPECT_NE(report.find("series.GA"), std::string::npos) << report; // every GA file of the folder
    // Only that variable's lines change; the file keeps its line count.
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), std::count(before.begin(), before.end(), '\n'));
    EXPECT_EQ(ga_bounds(after, "phir"), ga_bounds(before, "phir"));
    // The message says how to identify again: the printed command alone is
    // refused where an identification has begun.
    EXPECT_NE(report.find("--fresh"), std::string::npos) << report;
    // Widened thresholds keep their order for every candidate: kf1 <= kf2
    // <= kf3 and kc1 <= kc2 <= kc3, each range within its neighbours'.
    for (const char* name : {"kf1", "kf2", "kf3", "kc1", "kc2", "kc3"}) {
        const std::string was = read_file(dir / "w/GA/t50.GA");
        report.clear();
        ASSERT_EQ(korvo::widen_ranges(dir / "w", name, report), "") << name;
        const std::string now = read_file(dir / "w/GA/t50.GA");
        EXPECT_LE(ga_bounds(now, name).first, ga_bounds(was, name).first) << name;
        EXPECT_GE(ga_bounds(now, name).second, ga_bounds(was, name).second) << name;
        // Widened, or said to have no room between its neighbours.
        EXPECT_NE(ga_bounds(now, name) == ga_bounds(was, name),
                  report.find("has no room") == std::string::npos)
            << name << ": " << report;
        for (const auto& chain : {std::array<const char*, 3>{"kf1", "kf2", "kf3"},
                                  std::array<const char*, 3>{"kc1", "kc2", "kc3"}}) {
            EXPECT_LE(ga_bounds(now, chain[0]).second, ga_bounds(now, chain[1]).first) << name << "\n" << now;
            EXPECT_LE(ga_bounds(now, chain[1]).second, ga_bounds(now, chain[2]).first) << name << "\n" << now;
        }
    }
    // A held value is freed around itself.
    ASSERT_EQ(korvo::widen_ranges(dir / "w", "c0", report), "");
    EXPECT_NE(read_file(dir / "w/GA/t50.GA").find("c0_min 0\nc0_max 2\nc0_bits 10\n"), std::string::npos);
    EXPECT_NE(korvo::widen_ranges(dir / "w", "phi_peak", report).find("not a parameter"), std::string::npos);
    EXPECT_NE(korvo::widen_ranges(dir / "nowhere", "phip", report).find("cannot open"), std::string::npos);

    // A curve without a peak: phip is held at 0, the law that never passes
    // phir; widening it would give the law a peak the data do not show.
    korvo::NewTestRequest flat;
    flat.dir = dir / "flat";
    flat.measured_path = curve_file(dir / "flat.exp.txt", 100.0, false);
    ASSERT_EQ(korvo::make_new_test(flat, report), "");
    const std::string flat_before = read_file(dir / "flat/GA/flat.GA");
    ASSERT_EQ(ga_bounds(flat_before, "phip"), std::make_pair(0.0, 0.0)) << flat_before;
    report.clear();
    ASSERT_EQ(korvo::widen_ranges(dir / "flat", "phip", report), "");
    EXPECT_EQ(read_file(dir / "flat/GA/flat.GA"), flat_before);
    EXPECT_NE(report.find("widen phir"), std::string::npos) << report;
    // There kf1 is the hardening's strain scale: bounded by kf3 alone.
    ASSERT_EQ(korvo::widen_ranges(dir / "flat", "kf1", report), "");
    const std::string flat_after = read_file(dir / "flat/GA/flat.GA");
    EXPECT_LE(ga_bounds(flat_after, "kf1").second, ga_bounds(flat_after, "kf3").first) << flat_after;
    EXPECT_LT(ga_bounds(flat_after, "kf1").first, ga_bounds(flat_before, "kf1").first) << flat_after;
}

// Widened ranges stay where the model is defined.
TEST(NewTest, WidenedRangesKeepToTheModel) {
    struct Case {
        const char* name;
        double min, max, widened_min, widened_max;
    };
    const Case cases[] = {{"phip", 30.0, 40.0, 25.0, 45.0}, {"phir", 5.0, 50.0, 1.0, 60.0},
                          {"psif", -0.6, 0.6, -1.0, 1.0},   {"nu", 0.15, 0.4, 0.025, 0.49},
                          {"kf1", 0.05, 1.0, 0.01, 1.475},  {"cp", 1.0, 1.0, 0.0, 2.0},
                          {"E", 40.0, 40.0, 20.0, 60.0},
                          // The stiffness exponent from a constant E to E
                          // proportional to p'; Bolton's constants and the
                          // laws' slopes positive, the slopes no further than
                          // 30 deg of friction and 45 deg of dilatancy at the
                          // capped I_R of 4; a held void ratio freed by half
                          // of itself; the switch e0 and the reference p_ref
                          // stay.
                          {"m", 0.2, 0.6, 0.0, 0.8},        {"m", 0.0, 1.0, 0.0, 1.0},
                          {"Q", 7.0, 16.0, 5.0, 20.0},      {"R", 1.0, 1.0, 0.0, 2.0},
                          {"a_phi", 0.0, 6.0, 0.0, 7.5},    {"a_psi", 2.0, 10.0, 0.0, 11.25},
                          {"e_max", 1.0, 1.0, 0.5, 1.5},    {"e_min", 0.6, 0.7, 0.55, 0.75},
                          {"e0", 1.0, 1.0, 1.0, 1.0},       {"p_ref", 100.0, 100.0, 100.0, 100.0}};
    for (const Case& c : cases) {
        double min = c.min, max = c.max;
        ASSERT_TRUE(korvo::widened_range(c.name, min, max)) << c.name;
        EXPECT_NEAR(min, c.widened_min, 1e-12) << c.name;
        EXPECT_NEAR(max, c.widened_max, 1e-12) << c.name;
    }
    double min = 0.0, max = 1.0;
    EXPECT_FALSE(korvo::widened_range("friction", min, max));
}

// The laws' ranges in a series' GA file: widened within their limits, the
// index void ratios kept apart and around every test's own void ratio (so
// that each test's density index stays within 0 .. 1); a test's own GA file
// of 18 variables is left as it is, and e0 and p_ref are refused with the
// reason.
TEST(NewTest, WidenTheLawsOfASeries) {
    TempDir dir;
    const std::pair<double, double> tests[] = {{50.0, 0.80}, {100.0, 0.75}};
    for (const auto& [s3, e0] : tests) {
        korvo::NewTestRequest request;
        request.dir = dir / "w";
        request.measured_path = curve_file(dir / ("t" + std::to_string(static_cast<int>(s3)) + ".exp.txt"),
                                           s3, false, e0);
        std::string report;
        ASSERT_EQ(korvo::make_new_test(request, report), "") << report;
    }
    const std::string series = dir / "w/GA/series.GA";
    const std::string own = read_file(dir / "w/GA/t50.GA");
    ASSERT_NE(read_file(series).find("NVariabs  27"), std::string::npos) << read_file(series);
    struct Case {
        const char* name;
        double min, max;
    } const cases[] = {{"Q", 5.0, 20.0},      {"a_phi", 0.0, 7.5},    {"a_psi", 0.0, 11.25},
                       {"R", 0.0, 2.0},       {"e_max", 0.8, 1.581},  {"e_min", 0.3385, 0.75}};
    for (const Case& c : cases) {
        std::string report;
        ASSERT_EQ(korvo::widen_ranges(dir / "w", c.name, report), "") << c.name;
        const auto bounds = ga_bounds(read_file(series), c.name);
        EXPECT_NEAR(bounds.first, c.min, 1e-9) << c.name;
        EXPECT_NEAR(bounds.second, c.max, 1e-9) << c.name;
        EXPECT_NE(report.find(dir / "w/GA/t50.GA: searches 18 variables, not " + std::string(c.name)),
                  std::string::npos)
            << report;
    }
    // e_max stays above e_min's range, e_min below e_max's.
    const std::string ga = read_file(series);
    EXPECT_LE(ga_bounds(ga, "e_min").second, ga_bounds(ga, "e_max").first) << ga;
    EXPECT_NE(ga.find("e_max_bits 10\ne_max_rbits 3\n"), std::string::npos) << ga; // freed
    EXPECT_EQ(read_file(dir / "w/GA/t50.GA"), own);
    // m 0 .. 1 is the model's whole range already.
    std::string report;
    ASSERT_EQ(korvo::widen_ranges(dir / "w", "m", report), "");
    EXPECT_EQ(ga_bounds(read_file(series), "m"), std::make_pair(0.0, 1.0));
    EXPECT_NE(report.find("m 0 ... 1 spans what the model admits already"), std::string::npos) << report;
    for (const char* name : {"e0", "p_ref"}) {
        const std::string refused = korvo::widen_ranges(dir / "w", name, report);
        EXPECT_NE(refused.find(std::string("--widen ") + name + ": "), std::string::npos) << refused;
        EXPECT_EQ(read_file(series), ga) << name;
    }
}

// The remarks after a run: values at a bound of a free range, named with
// the command that widens it; a held value is never at a bound; a peak
// angle below the residual one.
TEST(NewTest, BoundRemarksNameTheValuesAtABound) {
    TempDir dir;
    korvo::NewTestRequest request;
    request.dir = dir / "b";
    request.measured_path = peaked_curve_file(dir / "t.exp.txt", 100.0);
    std::string report;
    ASSERT_EQ(korvo::make_new_test(request, report), "");
    const std::string ga_path = dir / "b/GA/t.GA";
    const std::string ga = read_file(ga_path);
    const auto names = {"rho", "E",   "nu", "Kw",  "phi0", "c0",  "kf1", "kf2",  "phip",
                        "kc1", "kc2", "cp", "kf3", "phir", "kc3", "cr",  "psif", "psir"};
    double centre[18];
    int i = 0;
    for (const char* name : names) {
        const auto b = ga_bounds(ga, name);
        centre[i++] = (b.first + b.second) / 2.0;
    }
    EXPECT_EQ(korvo::bound_remarks(ga_path, centre), "");
    struct Case {
        int index;
        bool upper;
        const char* expected;
    };
    const Case cases[] = {
        {13, true, "phir = "}, {8, false, "phip = "}, {6, false, "kf1 = "}, {1, true, "E = "}};
    for (const Case& c : cases) {
        double values[18];
        std::copy(centre, centre + 18, values);
        const auto b = ga_bounds(ga, *(names.begin() + c.index));
        values[c.index] = c.upper ? b.second - 0.001 * (b.second - b.first) : b.first;
        const std::string text = korvo::bound_remarks(ga_path, values);
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        EXPECT_NE(text.find(c.upper ? "upper bound" : "lower bound"), std::string::npos) << text;
        EXPECT_NE(text.find("--widen " + std::string(*(names.begin() + c.index))), std::string::npos) << text;
    }
    // kf1 and kf2 both at the bound their ranges share: one remark, no widening.
    double meeting[18];
    std::copy(centre, centre + 18, meeting);
    meeting[6] = meeting[7] = ga_bounds(ga, "kf1").second;
    ASSERT_EQ(meeting[7], ga_bounds(ga, "kf2").first);
    const std::string met = korvo::bound_remarks(ga_path, meeting);
    EXPECT_NE(met.find("kf1 = " + korvo::fixed(meeting[6], 3) + " and kf2 = "), std::string::npos) << met;
    EXPECT_NE(met.find("no range to widen"), std::string::npos) << met;
    EXPECT_EQ(met.find("--widen"), std::string::npos) << met;
    // A cohesion of 0 and a Poisson's ratio of 0.49 are the model's limits,
    // not a range's: said as such, with nothing to widen.
    ASSERT_EQ(korvo::widen_ranges(dir / "b", "cp", report), "");
    double no_cohesion[18];
    std::copy(centre, centre + 18, no_cohesion);
    no_cohesion[11] = 0.0;
    const std::string held = korvo::bound_remarks(ga_path, no_cohesion);
    EXPECT_NE(held.find("cp = 0.000 is held at the model's limit (no cohesion below 0)"), std::string::npos)
        << held;
    EXPECT_EQ(held.find("--widen"), std::string::npos) << held;
    for (int widen = 0; widen < 3; ++widen) ASSERT_EQ(korvo::widen_ranges(dir / "b", "nu", report), "");
    ASSERT_EQ(ga_bounds(read_file(ga_path), "nu").second, 0.49);
    double stiff_limit[18];
    std::copy(centre, centre + 18, stiff_limit);
    stiff_limit[2] = 0.49;
    const std::string nu_held = korvo::bound_remarks(ga_path, stiff_limit);
    EXPECT_NE(nu_held.find("nu = 0.490 is held at the model's limit (a Poisson's ratio from 0.01 to 0.49)"),
              std::string::npos)
        << nu_held;
    EXPECT_EQ(nu_held.find("--widen"), std::string::npos) << nu_held;
    no_cohesion[11] = 2.0;
    EXPECT_NE(korvo::bound_remarks(ga_path, no_cohesion).find("cp = 2.000 is at the upper bound"),
              std::string::npos);
    double inverted[18];
    std::copy(centre, centre + 18, inverted);
    inverted[8] = 30.0;
    inverted[13] = 33.0;
    EXPECT_NE(korvo::bound_remarks(ga_path, inverted).find("phip = 30.000 lies below phir = 33.000"),
              std::string::npos);
    EXPECT_EQ(korvo::bound_remarks(dir / "b/GA/missing.GA", inverted), "");

    // Without a peak phip is held at 0: said as the law it is, never as a
    // peak below phir, never with a range to widen.
    korvo::NewTestRequest flat;
    flat.dir = dir / "flat";
    flat.measured_path = curve_file(dir / "flat.exp.txt", 100.0, false);
    ASSERT_EQ(korvo::make_new_test(flat, report), "");
    const std::string flat_ga = read_file(dir / "flat/GA/flat.GA");
    double no_peak[18];
    i = 0;
    for (const char* name : names) {
        const auto b = ga_bounds(flat_ga, name);
        no_peak[i++] = (b.first + b.second) / 2.0;
    }
    ASSERT_EQ(no_peak[8], 0.0);
    const std::string said = korvo::bound_remarks(dir / "flat/GA/flat.GA", no_peak);
    EXPECT_NE(said.find("no peak, so the friction hardens towards phir = " + korvo::fixed(no_peak[13], 3)),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("lies below"), std::string::npos) << said;
    EXPECT_EQ(said.find("--widen"), std::string::npos) << said;
}

} // namespace

namespace {

// A measured file of another kind, written as the import writes it.
void write_kind(const std::string& path, korvo::LabTest kind, const std::vector<korvo::MeasuredRow>& rows) {
    korvo::write_experimental_file(path, 20.0, 35.0, rows, kind);
}

} // namespace

// An oedometer file (the whole published OE8 record) becomes a folder whose
// solver run follows the measurement: sigma1 up to the largest measured
// value, down to the start and up again, the lateral face held, and every
// measured row above the start scored.
TEST(NewTest, OedometerFolderFollowsTheMeasuredLoadingAndUnloading) {
    TempDir dir;
    korvo::ImportRequest import;
    import.table_path = std::string(KORVO_TEST_DATA) + "/sand_database/OE8.dat";
    import.out_path = dir / "OE8.exp.txt";
    import.height_mm = 20.0;
    import.radius_mm = 35.0;
    std::string imported;
    ASSERT_EQ(korvo::import_table(import, imported), "");
    korvo::NewTestRequest request;
    request.dir = dir / "work";
    request.measured_path = dir / "OE8.exp.txt";
    std::string report;
    ASSERT_EQ(korvo::make_new_test(request, report), "") << report;
    EXPECT_NE(report.find("oedometer"), std::string::npos) << report;
    EXPECT_NE(report.find("korvo --batch --exp"), std::string::npos) << report;
    const std::string loads = read_file(dir / "work/FEM/OE8.LOAD.INP");
    EXPECT_NE(loads.find("PATH\n3\n"), std::string::npos) << loads;
    EXPECT_EQ(read_file(dir / "work/FEM/OE8.DISP.INP"), "2\n2 0.0 20.0\n3 0.0 20.0\n");
    // The stiffness exponent read off the loading stands after the 18 values.
    const std::string inp = read_file(dir / "work/FEM/OE8.INP");
    const double m = material_value(inp, 19);
    EXPECT_GT(m, 0.3);
    EXPECT_LT(m, 1.0);
    // The compression cap is on: E_oed about the loading's tangent constrained
    // modulus at 100 kPa (29.1 MPa read off OE8), K0nc = 1 - sin(phi) of the
    // residual range's middle, p_p0 from the first stress; the GA file
    // searches it with E as the unloading-reloading modulus about the first
    // unloading's estimate (71.8 MPa: the sand gives back 0.8 of 1.9 %).
    EXPECT_NEAR(material_value(inp, 28), 29.1, 0.05);
    const double k0 = material_value(inp, 29);
    EXPECT_GT(k0, 0.3);
    EXPECT_LT(k0, 0.6);
    EXPECT_EQ(material_value(inp, 30), 0.0);
    const std::string ga = read_file(dir / "work/GA/OE8.GA");
    EXPECT_NE(ga.find("NVariabs  30\n"), std::string::npos) << ga;
    const auto e_oed = ga_bounds(ga, "E_oed"), e = ga_bounds(ga, "E"), k0nc = ga_bounds(ga, "K0nc");
    EXPECT_LT(e_oed.first, 29.1);
    EXPECT_GT(e_oed.second, 29.1);
    EXPECT_LT(e.first, 71.8);
    EXPECT_GT(e.second, 71.8);
    EXPECT_GT(e.first, 20.0);
    EXPECT_EQ(k0nc.first, k0nc.second);
    EXPECT_NE(report.find("compression cap on"), std::string::npos) << report;

    const std::string fem = dir / "work/FEM/";
    ASSERT_EQ(run_solver(fem, "OE8"), 0) << read_file(fem + "solver.log");
    auto state = std::make_unique<korvo::KorvoState>();
    korvo::KorvoState& s = *state;
    korvo::read_experimental_file(s, dir / "work/OE8.exp.txt");
    korvo::read_solver_results(s, fem + "OE8.triax.txt", fem + "OE8.CTR");
    s.ITRmax = 300;
    ASSERT_EQ(s.maxResults, 601); // three branches of 200 steps
    // Radial strain held: the specimen's radius does not move, so sigma_r
    // follows sigma_z; sigma1 turns at the measured 407.089 kPa and at the start.
    double highest = 0.0, lowest_after = 1e9;
    for (int g = 1; g <= s.maxResults; ++g) {
        const double sigma1 = s.Results[static_cast<std::size_t>(g)][3];
        if (g <= 201) highest = std::max(highest, sigma1);
        if (g > 201 && g <= 401) lowest_after = std::min(lowest_after, sigma1);
    }
    EXPECT_NEAR(highest, 407.089, 0.5);
    EXPECT_NEAR(lowest_after, 1.0, 0.5);
    EXPECT_NEAR(s.Results[601][3], 407.089, 0.5);
    const korvo::TestResiduals test = korvo::score_test(s);
    ASSERT_FALSE(test.failed);
    int below_start = 0;
    for (int j = 1; j <= s.maxData; ++j)
        if (s.Data[static_cast<std::size_t>(j)][10] + s.Data[static_cast<std::size_t>(j)][11] < 1.0)
            ++below_start;
    EXPECT_EQ(test.pairing.pair_count, s.maxData - below_start);
}

// An extension file: the top rises to the last (negative) measured strain;
// a falling strain in a file that names no kind is refused, naming the file.
TEST(NewTest, ExtensionFolderRaisesTheTopToTheLastMeasuredStrain) {
    TempDir dir;
    std::vector<korvo::MeasuredRow> rows(3);
    for (int i = 0; i < 3; ++i) {
        rows[static_cast<std::size_t>(i)].e1 = -1.0 * i;
        rows[static_cast<std::size_t>(i)].s3 = 200.0;
        rows[static_cast<std::size_t>(i)].s1 = 200.0 - 60.0 * i;
    }
    write_kind(dir / "ext.exp.txt", korvo::LabTest::extension, rows);
    korvo::NewTestRequest request;
    request.dir = dir / "work";
    request.measured_path = dir / "ext.exp.txt";
    ASSERT_EQ(make(request), "");
    const std::string disp = read_file(dir / "work/FEM/ext.DISP.INP");
    // Up by 2 % of 20 mm in 100 steps (metres).
    EXPECT_NE(disp.find("1 20.0 4.0000000000E-006\n2 20.0 4.0000000000E-006"), std::string::npos) << disp;

    const std::string fem = dir / "work/FEM/";
    ASSERT_EQ(run_solver(fem, "ext"), 0) << read_file(fem + "solver.log");
    auto state = std::make_unique<korvo::KorvoState>();
    korvo::KorvoState& s = *state;
    korvo::read_experimental_file(s, dir / "work/ext.exp.txt");
    korvo::read_solver_results(s, fem + "ext.triax.txt", fem + "ext.CTR");
    ASSERT_EQ(s.maxResults, 101);
    EXPECT_NEAR(s.Results[101][7], -2.0, 1e-9);
    EXPECT_NEAR(s.Results[101][2], 200.0, 0.05); // the cell pressure held
    EXPECT_LT(s.Results[101][8], 0.0);

    write_kind(dir / "falls.exp.txt", korvo::LabTest::compression, rows);
    request.measured_path = dir / "falls.exp.txt";
    const std::string refused = make(request);
    EXPECT_NE(refused.find("falls.exp.txt"), std::string::npos) << refused;
    EXPECT_NE(refused.find("the axial strain decreases"), std::string::npos) << refused;
}

namespace {

// The published OE8 record imported under `name` into dir/name.exp.txt.
std::string oedometer_file(const TempDir& dir, const std::string& name) {
    korvo::ImportRequest import;
    import.table_path = std::string(KORVO_TEST_DATA) + "/sand_database/OE8.dat";
    import.out_path = dir / (name + ".exp.txt");
    import.height_mm = 20.0;
    import.radius_mm = 35.0;
    std::string imported;
    EXPECT_EQ(korvo::import_table(import, imported), "");
    return import.out_path;
}

// The tests of a folder made by --new-test one after another; the last report.
std::string folder_of(const std::string& folder, const std::vector<std::pair<std::string, bool>>& files) {
    std::string report;
    for (const auto& [path, undrained] : files) {
        korvo::NewTestRequest request;
        request.dir = folder;
        request.measured_path = path;
        request.undrained = undrained;
        EXPECT_EQ(korvo::make_new_test(request, report), "") << path;
    }
    return report;
}

// The joint command's line of a report that names the GA file `ga`.
std::string joint_line(const std::string& report, const std::string& ga) {
    std::istringstream lines(report);
    std::string found;
    for (std::string line; std::getline(lines, line);)
        if (line.find("korvo --batch") != std::string::npos && line.find("--ga " + ga) != std::string::npos)
            found = line;
    return found;
}

} // namespace

// An oedometer test in a folder of drained triaxial tests joins their
// series: the stiffness from both kinds (E joined with the oedometer's
// range, m about the oedometer's exponent), the strength from the triaxial
// tests alone (the ranges of the same folder without it), the contractive
// flow it needs; the triaxial tests first in the joint command, which still
// scores their volume change. Undrained tests keep their own series without
// it, and oedometer tests alone make none.
TEST(NewTest, OedometerJoinsTheDrainedSeriesWithTheStiffnessItTells) {
    struct Case {
        const char* what;
        std::vector<double> pressures; // drained triaxial tests
        std::vector<double> void_ratios;
        bool state_law; // free in series.GA
        bool cohesions_free;
        double psif_max; // with the state law psif serves the oedometer alone
    } cases[] = {
        {"two pressures, void ratios: the state law", {100.0, 400.0}, {0.817, 0.806}, true, true, 0.3},
        {"two pressures, no void ratio", {100.0, 400.0}, {0.0, 0.0}, false, true, -1.0},
        {"one triaxial test", {100.0}, {0.0}, false, false, -1.0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::pair<std::string, bool>> triaxial;
        const char* const names[] = {"t0.exp.txt", "t1.exp.txt"};
        for (std::size_t t = 0; t < c.pressures.size(); ++t)
            triaxial.push_back({curve_file(dir / names[t], c.pressures[t], false, c.void_ratios[t]), false});
        // The oedometer test first: the series is written when the last test comes.
        std::vector<std::pair<std::string, bool>> mixed{{oedometer_file(dir, "OE8"), false}};
        mixed.insert(mixed.end(), triaxial.begin(), triaxial.end());
        const std::string report = folder_of(dir / "mixed", mixed);
        folder_of(dir / "plain", triaxial);
        const std::string ga = read_file(dir / "mixed/GA/series.GA");
        ASSERT_FALSE(ga.empty()) << c.what << "\n" << report;
        // The compression cap on: every variable, the cap's last.
        EXPECT_NE(ga.find("NVariabs  30\n"), std::string::npos) << c.what;
        EXPECT_EQ(ga_bounds(ga, "Q").first < ga_bounds(ga, "Q").second, c.state_law) << c.what;
        if (!c.state_law) {
            EXPECT_EQ(ga_bounds(ga, "e0"), std::make_pair(0.0, 0.0)) << c.what;
        }

        const std::string own = read_file(dir / "mixed/GA/OE8.GA");
        // m free about the oedometer's exponent, which the test alone holds.
        const auto m = ga_bounds(ga, "m"), oedometer_m = ga_bounds(own, "m");
        EXPECT_EQ(oedometer_m.first, oedometer_m.second);
        EXPECT_LT(m.first, oedometer_m.first) << c.what;
        EXPECT_GT(m.second, oedometer_m.first) << c.what;
        EXPECT_EQ(ga_bounds(ga, "p_ref"), std::make_pair(100.0, 100.0)) << c.what;
        // E_oed as the test alone searches it; K0nc tied to the fitted phir.
        EXPECT_EQ(ga_bounds(ga, "E_oed"), ga_bounds(own, "E_oed")) << c.what;
        EXPECT_LT(ga_bounds(ga, "E_oed").first, ga_bounds(ga, "E_oed").second) << c.what;
        EXPECT_EQ(ga_bounds(ga, "K0nc"), std::make_pair(0.0, 0.0)) << c.what;
        EXPECT_EQ(ga_bounds(ga, "p_p0"), std::make_pair(0.0, 0.0)) << c.what;
        for (const std::string& other : {own, read_file(dir / "mixed/GA/t0.GA")}) {
            EXPECT_LE(ga_bounds(ga, "E").first, ga_bounds(other, "E").first) << c.what;
            EXPECT_GE(ga_bounds(ga, "E").second, ga_bounds(other, "E").second) << c.what;
        }
        EXPECT_EQ(ga_bounds(ga, "psif").first, -1.0) << c.what;
        if (c.psif_max > 0.0) {
            EXPECT_EQ(ga_bounds(ga, "psif").second, c.psif_max) << c.what;
        }
        if (c.pressures.size() >= 2) {
            const std::string plain = read_file(dir / "plain/GA/series.GA");
            for (const char* name : {"phip", "phir", "kf2", "kf3", "psir", "cp", "cr", "Q", "a_phi", "a_psi"})
                EXPECT_EQ(ga_bounds(ga, name), ga_bounds(plain, name)) << c.what << " " << name;
        }
        EXPECT_EQ(ga_bounds(ga, "cp").first < ga_bounds(ga, "cp").second, c.cohesions_free) << c.what;

        const std::string command = joint_line(report, dir / "mixed/GA/series.GA");
        std::string order = "--exp " + (dir / "mixed/t0.exp.txt");
        if (c.pressures.size() >= 2) order += " --fem " + (dir / "mixed/FEM/t0.INP") + " --exp " + (dir / "mixed/t1.exp.txt");
        EXPECT_NE(command.find(order), std::string::npos) << c.what << "\n" << command;
        EXPECT_LT(command.find(order), command.find("OE8.exp.txt")) << command;
        EXPECT_NE(command.find(" --volumetric "), std::string::npos) << command;
        EXPECT_NE(report.find("(oedometer)"), std::string::npos) << report;
    }

    // Undrained tests: their series is their own.
    TempDir dir;
    const std::string report = folder_of(dir / "u", {{oedometer_file(dir, "OE8"), false},
                                                     {curve_file(dir / "u0.exp.txt", 100.0, true), true},
                                                     {curve_file(dir / "u1.exp.txt", 300.0, true), true}});
    EXPECT_FALSE(exists(dir / "u/GA/series.GA")) << report;
    const std::string undrained = joint_line(report, dir / "u/GA/series-undrained.GA");
    EXPECT_FALSE(undrained.empty()) << report;
    EXPECT_EQ(undrained.find("OE8"), std::string::npos) << undrained;
    // Oedometer tests alone: no series, and the report says why.
    const std::string alone = folder_of(dir / "o", {{oedometer_file(dir, "OE8a"), false},
                                                    {oedometer_file(dir, "OE8b"), false}});
    EXPECT_FALSE(exists(dir / "o/GA/series.GA"));
    EXPECT_NE(alone.find("Oedometer tests alone make no series"), std::string::npos) << alone;
}

// An oedometer test alone searches its stiffness and compaction and holds
// what the ring's stress ratio never reaches at stated typical values; the
// widening that follows the search leaves those held and takes the angle of
// first yield no further than the held peak (today's ranges let it run phir
// to 60 deg and phi0 past the peak).
TEST(NewTest, OedometerAloneHoldsTheStrengthAndTheWideningLeavesItHeld) {
    TempDir dir;
    const std::string report = folder_of(dir / "w", {{oedometer_file(dir, "OE8"), false}});
    const std::string ga = read_file(dir / "w/GA/OE8.GA");
    EXPECT_NE(ga.find("NVariabs  30\n"), std::string::npos) << ga;
    for (const korvo::HeldValue& held : korvo::oedometer_held_values) {
        const char* name = korvo::parameter_short_names[held.parameter];
        EXPECT_EQ(ga_bounds(ga, name), std::make_pair(held.value, held.value)) << name;
        std::string line(name);
        line.insert(0, 4, ' ');
        line.append(" ").append(korvo::shortest(held.value)).append(": ").append(held.source);
        EXPECT_NE(report.find(line), std::string::npos) << report;
    }
    for (const char* name : {"E", "nu", "phi0", "kf1", "psif", "E_oed"})
        EXPECT_LT(ga_bounds(ga, name).first, ga_bounds(ga, name).second) << name;
    // Jaky's K0nc of the held critical-state angle, on the material line too.
    EXPECT_EQ(ga_bounds(ga, "K0nc"), std::make_pair(0.455, 0.455));
    const std::string inp = read_file(dir / "w/FEM/OE8.INP");
    EXPECT_NEAR(material_value(inp, 14), 33.0, 1e-9); // phir, after the set number
    EXPECT_NEAR(material_value(inp, 29), 0.455, 1e-9);

    korvo::SearchRanges ranges = korvo::read_search_ranges(dir / "w/GA/OE8.GA");
    ASSERT_EQ(ranges.size(), 30u);
    // An answer at every upper bound.
    std::vector<double> values;
    for (const auto& range : ranges) values.push_back(range.second);
    const korvo::SearchRanges before = ranges;
    const std::vector<korvo::RangeWidening> widened = korvo::widen_ranges_at_bounds(ranges, values.data());
    EXPECT_FALSE(widened.empty());
    for (const korvo::HeldValue& held : korvo::oedometer_held_values)
        EXPECT_EQ(ranges[static_cast<std::size_t>(held.parameter)], before[static_cast<std::size_t>(held.parameter)])
            << korvo::parameter_short_names[held.parameter];
    EXPECT_LE(ranges[4].second, 37.0); // phi0 below the held phip
}

// The joint command of a mixed folder, run through the real solver: each
// test scored by its own kind (the triaxial test on its deviator, stress
// ratio and volume change, the oedometer test on its axial strain alone,
// though the command asks for --volumetric), and the joint summary's row of
// the oedometer test gives its axial strain's RMS, the residuals' own.
TEST(NewTest, MixedSeriesScoresEachTestByItsKindThroughTheSolver) {
    TempDir dir;
    const std::string report = folder_of(dir / "mix", {{oedometer_file(dir, "OE8"), false},
                                                       {curve_file(dir / "t0.exp.txt", 100.0, false), false}});
    const std::string ga = dir / "mix/GA/series.GA";
    std::istringstream words(joint_line(report, ga));
    std::vector<std::string> exps, fems;
    bool volumetric = false;
    for (std::string word; words >> word;) {
        if (word == "--exp" && words >> word) exps.push_back(word);
        if (word == "--fem" && words >> word) fems.push_back(word);
        volumetric = volumetric || word == "--volumetric";
    }
    ASSERT_EQ(exps.size(), 2u) << report;
    ASSERT_TRUE(volumetric);
    std::filesystem::copy_file(KESTRIN_BIN, dir / "mix/FEM/kestrin");
    std::vector<korvo::SeriesTest> tests = korvo::load_series(exps, fems, ga, false, true);
    ASSERT_EQ(tests[1].state->lab_test, korvo::LabTest::oedometer);
    EXPECT_TRUE(tests[0].state->VolumetricAnalysis);
    EXPECT_FALSE(tests[1].state->VolumetricAnalysis);

    korvo::ParameterSet centre{};
    const auto ranges = korvo::read_search_ranges(ga);
    for (std::size_t v = 0; v < ranges.size(); ++v) centre[v] = (ranges[v].first + ranges[v].second) / 2.0;
    korvo::SteadyClock clock;
    korvo::PosixProcessLauncher launcher(true);
    korvo::EvaluatorOptions options;
    const auto runner = korvo::batch_evaluator(korvo::states_of(tests), launcher, clock, options);
    korvo::CandidateResult result;
    runner->run({centre}, [&](std::size_t, const korvo::CandidateResult& r) { result = r; });
    runner->remove_job_folders();
    for (const std::string& trouble : result.troubles) EXPECT_EQ(trouble, "");
    ASSERT_EQ(result.residuals.size(), 2u);
    EXPECT_GT(result.objective, 0.0);
    EXPECT_EQ(result.residuals[0].quantities, 3);
    EXPECT_EQ(result.residuals[1].quantities, 1);

    const korvo::KorvoState& oedometer = *tests[1].state;
    double largest = 0.0, sum = 0.0;
    // The scale: the largest measured strain of the scored rows, counted from
    // the simulation's start (the best-fit table's Exp:e1).
    for (int j = 1; j <= oedometer.maxData; ++j)
        if (korvo::oedometer_partner(oedometer, j) >= 0)
            largest = std::max(largest, korvo::oedometer_measured_strain(oedometer, j));
    EXPECT_LT(largest, 1.869); // the file's largest, less the strain below the start
    EXPECT_GT(largest, 1.5);
    for (double r : result.residuals[1].residuals) sum += r * r;
    ASSERT_FALSE(result.residuals[1].residuals.empty());
    const double expected = 100.0 * std::sqrt(sum / static_cast<double>(result.residuals[1].residuals.size())) / largest;
    double e1 = 0.0, ev = 0.0;
    korvo::percent_figures(oedometer, e1, ev);
    EXPECT_NEAR(e1, expected, 1e-9 * expected);
    EXPECT_TRUE(std::isnan(ev));
    korvo::JointTestFit fit;
    fit.label = "OE8";
    fit.oedometer = true;
    fit.deviator_joint = e1;
    fit.volumetric_joint = ev;
    EXPECT_NE(korvo::joint_summary_text({fit}).find("  OE8 (e1) "), std::string::npos);
}

// The identifiability analysis of an oedometer test alone, through the real
// solver, names beside its table the values held at typical ones (so that no
// one reads them as identified) and gives the misfit in % of the largest
// axial strain, not of a peak deviator.
TEST(NewTest, OedometerAloneAnalysisNamesWhatItHolds) {
    TempDir dir;
    folder_of(dir / "a", {{oedometer_file(dir, "OE8"), false}});
    std::filesystem::copy_file(KESTRIN_BIN, dir / "a/FEM/kestrin");
    const std::string ga = dir / "a/GA/OE8.GA";
    std::vector<korvo::SeriesTest> tests =
        korvo::load_series({dir / "a/OE8.exp.txt"}, {dir / "a/FEM/OE8.INP"}, ga, false, false);
    korvo::ParameterSet centre{};
    const auto ranges = korvo::read_search_ranges(ga);
    for (std::size_t v = 0; v < ranges.size(); ++v) centre[v] = (ranges[v].first + ranges[v].second) / 2.0;
    korvo::SteadyClock clock;
    korvo::PosixProcessLauncher launcher(true);
    const auto runner = korvo::batch_evaluator(korvo::states_of(tests), launcher, clock, korvo::EvaluatorOptions{});
    korvo::IdentifiabilityReport report;
    korvo::IdentifiabilityOptions options;
    options.result = &report;
    ASSERT_TRUE(korvo::report_identifiability(tests, *runner, centre, nullptr, options));
    runner->remove_job_folders();
    EXPECT_EQ(report.misfit_scale, "of the largest measured axial strain");
    for (const korvo::HeldValue& held : korvo::oedometer_held_values) {
        std::string named(korvo::parameter_short_names[held.parameter]);
        named.append(" ").append(korvo::shortest(held.value));
        EXPECT_NE(report.held.find(named), std::string::npos) << report.held;
    }
    EXPECT_NE(korvo::identifiability_table(report).find("  held at typical values of sand, not identified"),
              std::string::npos);
    for (const korvo::ParameterFinding& finding : report.parameters)
        for (const korvo::HeldValue& held : korvo::oedometer_held_values)
            EXPECT_NE(finding.name, korvo::parameter_short_names[held.parameter]);
}
