// The lean option of a candidate's run: the files the coordinator reads are
// the same to the byte as those of a full run of the same model, nothing else
// is written, and the console carries only the totals of each stage.
#include "triaxial_run.h"

#include <set>

namespace {

using triaxial::fs::path;

std::string bytes_of(const path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::set<std::string> files_in(const path& dir) {
    std::set<std::string> names;
    for (const auto& entry : triaxial::fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

struct lean_case {
    const char* name;
    triaxial::setup model;
};

// Both procedures, both stiffness choices, drained and undrained, softening
// past the peak (many plastic points and iterations), a load-driven stage
// with halved steps, and a second monitored node whose file a lean run writes too.
std::vector<lean_case> cases() {
    std::vector<lean_case> list;
    triaxial::setup vp;
    vp.mat.c0 = 5.0, vp.mat.cp = 20.0, vp.mat.cr = 2.0, vp.mat.phip = 35.0, vp.mat.phir = 25.0;
    vp.mat.kc1 = 0.5, vp.mat.kc2 = 1.0, vp.mat.kc3 = 2.0, vp.mat.kf1 = 0.5, vp.mat.kf2 = 1.0,
    vp.mat.kf3 = 2.0;
    vp.dLoad = 0.02;
    list.push_back({"viscoplastic drained softening", vp});
    triaxial::setup undrained = vp;
    undrained.mat.Kw = 50000.0;
    list.push_back({"viscoplastic undrained", undrained});
    triaxial::setup constant = vp;
    constant.ViscoFlag = 0;
    list.push_back({"Newton-Raphson constant stiffness", constant});
    triaxial::setup tangent = constant; // fewer and shorter steps: a tangent solve per iteration
    tangent.DEPuse = 1;
    tangent.dLoad = 0.1;
    tangent.ITmax = 30;
    list.push_back({"Newton-Raphson tangent stiffness", tangent});
    triaxial::setup loaded = constant;
    loaded.top_displacement_per_step = 20.0; // top free: the pressure loads it
    loaded.top_pressure = 400.0;
    loaded.AutoStep = 3;
    loaded.CollapseErr = 0.01;
    loaded.second_monitored = 2;
    list.push_back({"load-driven with step halving and two monitored nodes", loaded});
    triaxial::setup two_nodes = vp;
    two_nodes.second_monitored = 6;
    list.push_back({"viscoplastic with two monitored nodes", two_nodes});
    return list;
}

TEST(LeanRun, WritesTheCoordinatorsFilesAsAFullRunDoesAndNothingElse) {
    const std::vector<lean_case> list = cases();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const lean_case& c = list[i];
        path full_dir, lean_dir;
        const auto full = triaxial::run(c.model, full_dir, "", "_full" + std::to_string(i));
        const auto lean = triaxial::run(c.model, lean_dir, "--lean", "_lean" + std::to_string(i));
        ASSERT_EQ(full.exit_code, lean.exit_code) << c.name;

        const char* read_by_coordinator[] = {"sample.triax.txt", "sample.CTR", "sample.4.TXT"};
        for (const char* name : read_by_coordinator) {
            ASSERT_TRUE(triaxial::fs::exists(full_dir / name)) << c.name << ": " << name;
            EXPECT_EQ(bytes_of(lean_dir / name), bytes_of(full_dir / name)) << c.name << ": " << name;
        }
        std::set<std::string> expected = {"sample.INP",       "sample.MSH.INP",  "sample.BMP",
                                          "sample.LOAD.INP",  "sample.DISP.INP", "console.txt",
                                          "sample.triax.txt", "sample.CTR",      "sample.4.TXT"};
        // Every monitored node's file: the coordinator takes the specimen's
        // volume from the nodes on its outer surface.
        if (c.model.second_monitored >= 0) {
            const std::string second = "sample." + std::to_string(c.model.second_monitored) + ".TXT";
            expected.insert(second);
            ASSERT_TRUE(triaxial::fs::exists(full_dir / second)) << c.name;
            EXPECT_EQ(bytes_of(lean_dir / second), bytes_of(full_dir / second)) << c.name << ": " << second;
        }
        EXPECT_EQ(files_in(lean_dir), expected) << c.name;
        // The full run writes the rest as documented.
        for (const char* name : {"sample.matlab.txt", "sample.LOAD.DISP.TXT", "sample.post.res",
                                 "sample.SIG.TXT", "sample.001.OUT.DAT", "BMPctrl.txt"})
            EXPECT_TRUE(triaxial::fs::exists(full_dir / name)) << c.name << ": " << name;
    }
}

// The totals of each stage are the lean run's whole console: the same lines
// as at the end of the full run's stages, and none of the per-step lines.
TEST(LeanRun, PrintsOnlyTheTotalsOfEachStage) {
    triaxial::setup s;
    path full_dir, lean_dir;
    const auto full = triaxial::run(s, full_dir, "", "_full");
    const auto lean = triaxial::run(s, lean_dir, "--lean", "_lean");
    std::vector<std::string> totals, lean_lines;
    std::istringstream full_text(full.console), lean_text(lean.console);
    for (std::string line; std::getline(full_text, line);)
        if (line.rfind("Total ", 0) == 0) totals.push_back(line);
    for (std::string line; std::getline(lean_text, line);)
        if (!line.empty()) lean_lines.push_back(line);
    ASSERT_EQ(totals.size(), 6u); // three per stage
    EXPECT_EQ(lean_lines, totals);
    EXPECT_EQ(lean.console.find("Load :"), std::string::npos);
    EXPECT_NE(full.console.find("Load :"), std::string::npos);
}

// The option may stand before the base name too, and K0 keeps its meaning.
TEST(LeanRun, OptionAnywhereKeepsTheStageChoice) {
    triaxial::setup s;
    path dir;
    triaxial::run(s, dir, "--lean");
    const std::string control = bytes_of(dir / "sample.CTR");
    const std::string command = "cd '" + dir.string() +
                                "' && rm -f sample.CTR sample.triax.txt sample.4.TXT && '" + KESTRIN_BIN +
                                "' --lean '" + (dir / "sample").string() + "' K0 > console.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(bytes_of(dir / "sample.CTR"), control);
    // Two stages: the table has its header, the geostatic row and the loading rows.
    EXPECT_GT(triaxial::read_triax(dir / "sample.triax.txt").size(), 2u);
}

} // namespace
