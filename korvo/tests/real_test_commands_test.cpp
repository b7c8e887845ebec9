// A laboratory table through the korvo commands: --import, --new-test,
// --batch (with --volumetric, or --undrained and --effective) and --best,
// with no file edited but the GA budget, cut down to keep the test short.
#include "program_run.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

using korvo_test::exists;
using korvo_test::korvo_run;
using korvo_test::ProgramRun;
using korvo_test::read_file;
using korvo_test::TempDir;
using korvo_test::write_file;

// Four candidates, two generations: the commands, not the fit, are tested
// here. The generation count's label is read as 10 characters.
void small_budget(const std::string& ga_path) {
    std::string text = read_file(ga_path);
    // Each label starts with a line break, so it matches only at the start of a line and the
    // file's first line can never match. The GenMax replacement pads the six letters with four
    // spaces, which puts the 2 right after the ten-character label.
    for (const auto& [label, line] : {std::pair<std::string, std::string>{"\nPopSize ", "\nPopSize 4"},
                                      std::pair<std::string, std::string>{"\nGenMax ", "\nGenMax    2"}}) {
        const std::size_t at = text.find(label);
        // A failed assertion leaves only this helper, before the file is written; the calling test
        // goes on with the budget unchanged.
        ASSERT_NE(at, std::string::npos) << label;
        // The search for the line end starts one past the label's own line break. On a last line
        // without an end it finds nothing, and the replacement then runs to the end of the text.
        text.replace(at, text.find('\n', at + 1) - at, line);
    }
    write_file(ga_path, text);
}

// Counts the leading numbers of each line after the heading. A blank line counts as 0, so it fails
// a check for a fixed number of columns.
std::vector<int> columns_per_line(const std::string& text) {
    std::vector<int> counts;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int n = 0;
        for (double v; fields >> v;) ++n;
        counts.push_back(n);
    }
    return counts;
}

const std::string lab_table =
    std::string(KORVO_TEST_DATA) + "/../../../examples/import/lab_drained_synthetic.txt";

// Each command works on files left by the one before, hence the assertions on the exit codes:
// after a failure the later checks would mean nothing.
TEST(RealTestCommands, DrainedTableToBestFitWithVolumetricStrain) {
    TempDir dir;
    ProgramRun run = korvo_run("--import " + lab_table + " " + (dir / "sand.exp.txt") +
                                   " --height 100 --radius 25 --back-pressure first",
                               dir);
    ASSERT_EQ(run.code, 0) << run.err;
    // The column mapping, printed before the file is written.
    const std::size_t mapped = run.out.find("\"Volumetric strain\"");
    ASSERT_NE(mapped, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("epsv, volumetric strain"), run.out.find("epsv", mapped)) << run.out;
    EXPECT_LT(mapped, run.out.find("Imported 101 rows")) << run.out;
    run = korvo_run("--new-test " + (dir / "work") + " " + (dir / "sand.exp.txt"), dir);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("confining stress 149.1 kPa"), std::string::npos) << run.out;
    small_budget(dir / "work/GA/sand.GA");

    const std::string files = " --exp " + (dir / "work/sand.exp.txt") + " --fem " +
                              (dir / "work/FEM/sand.INP") + " --ga " + (dir / "work/GA/sand.GA");
    run = korvo_run("--batch" + files + " --seed 1 --volumetric --jobs 1", dir);
    ASSERT_EQ(run.code, 0) << run.err;
    run = korvo_run("--batch" + files + " --best --volumetric", dir);
    ASSERT_EQ(run.code, 0) << run.err;
    // Read now, because the later --best run without --volumetric writes to the same path.
    const std::string table = read_file(dir / "work/sand.exp.txt.best.txt");
    EXPECT_NE(table.find("Exp:ev       FEM:ev\n"), std::string::npos);
    const std::vector<int> counts = columns_per_line(table);
    // Guards the loop below, which would pass without checking anything on an empty table.
    ASSERT_GT(counts.size(), 50u);
    // The nine usual columns plus the measured and the computed volumetric strain.
    for (int n : counts) EXPECT_EQ(n, 11);

    // Without the option the table keeps its nine columns.
    run = korvo_run("--batch" + files + " --best", dir);
    ASSERT_EQ(run.code, 0) << run.err;
    for (int n : columns_per_line(read_file(dir / "work/sand.exp.txt.best.txt"))) EXPECT_EQ(n, 9);

    run = korvo_run("--batch" + files + " --volumetric --effective", dir);
    // Options that exclude each other are a usage error, exit code 2.
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("--volumetric"), std::string::npos) << run.err;
}

// An undrained test as a laboratory writes it: cell pressure 400 and pore
// pressure from a back pressure of 300 kPa (so s3' = 100 at the start).
std::string undrained_table() {
    std::string t = "Axial strain;Deviator stress;Cell pressure;Pore pressure\n%;kPa;kPa;kPa\n";
    for (int k = 0; k <= 20; ++k) {
        // Both curves are hyperbolas starting at q = 0 and u = 300. At the last row e = 5, giving
        // q = 136.4 and u = 333.3; u stays below 340, so the effective cell pressure stays above
        // 60.
        const double e = 0.25 * k, q = 150.0 * e / (0.5 + e), u = 300.0 + 40.0 * e / (1.0 + e);
        t += std::to_string(e) + ";" + std::to_string(q) + ";400;" + std::to_string(u) + "\n";
    }
    return t;
}

TEST(RealTestCommands, UndrainedTableWithBackPressure) {
    TempDir dir;
    write_file(dir / "lab.csv", undrained_table());
    ProgramRun run = korvo_run("--import " + (dir / "lab.csv") + " " + (dir / "clay.exp.txt") +
                                   " --height 76 --radius 19 --back-pressure first",
                               dir);
    ASSERT_EQ(run.code, 0) << run.err;
    // Taken from the pore pressure of the first row, where the strain is 0.
    EXPECT_NE(run.out.find("back pressure 300 kPa"), std::string::npos) << run.out;
    run = korvo_run("--new-test " + (dir / "work") + " " + (dir / "clay.exp.txt") +
                        " --undrained --clay --steps 50",
                    dir);
    ASSERT_EQ(run.code, 0) << run.err;
    // Cell pressure 400 less the back pressure 300.
    EXPECT_NE(run.out.find("confining stress 100 kPa"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("--effective"), std::string::npos) << run.out;
    small_budget(dir / "work/GA/clay.GA");
    const std::string files = " --exp " + (dir / "work/clay.exp.txt") + " --fem " +
                              (dir / "work/FEM/clay.INP") + " --ga " + (dir / "work/GA/clay.GA");
    run = korvo_run("--batch" + files + " --seed 2 --effective --jobs 1", dir);
    ASSERT_EQ(run.code, 0) << run.err;
    run = korvo_run("--batch" + files + " --best --effective", dir);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(exists(dir / "work/clay.exp.txt.best.txt"));
    // An undrained file carries no volumetric strain: --volumetric is refused, naming the file.
    run = korvo_run("--batch" + files + " --best --volumetric", dir);
    // Exit code 1, not 2: the options are valid together, but the file lacks the data they need.
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find(dir / "work/clay.exp.txt"), std::string::npos) << run.err;
}

TEST(RealTestCommands, UsageErrors) {
    TempDir dir;
    // The elements must all be std::string for the list's type to be deduced, so the bare commands
    // are wrapped explicitly. The cases cover missing sizes, missing arguments, an incomplete
    // mapping, a negative height, zero steps and an unknown option.
    for (const std::string& arguments :
         {std::string("--import ") + lab_table + " " + (dir / "x.exp.txt"), std::string("--import"),
          "--import " + lab_table + " " + (dir / "x.exp.txt") + " --height 76 --radius 19 --map eps1",
          "--import " + lab_table + " " + (dir / "x.exp.txt") + " --height -1 --radius 19",
          std::string("--new-test"), "--new-test " + dir.path() + " a.exp.txt --steps 0",
          "--new-test " + dir.path() + " a.exp.txt --frozen"}) {
        const ProgramRun run = korvo_run(arguments, dir);
        EXPECT_EQ(run.code, 2) << arguments;
        EXPECT_NE(run.err.find("usage: korvo"), std::string::npos) << arguments;
        // The folder is shared by all cases, so a table written by one would also fail those after
        // it.
        EXPECT_FALSE(exists(dir / "x.exp.txt")) << arguments;
    }
}

} // namespace
