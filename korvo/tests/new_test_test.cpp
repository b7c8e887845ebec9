// korvo --new-test: a working folder for a measured test, run by the real solver.
#include "experimental_file.h"
#include "new_test.h"
#include "simulated_results.h"
#include "solver_template.h"
#include "specimen_outline.h"
#include "test_files.h"
#include "volumetric_strain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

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

} // namespace
