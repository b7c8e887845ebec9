// The korvo program: batch identification and synthetic experimental files.
#include "loop_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

using korvo_test::exists;
using korvo_test::LoopFolder;
using korvo_test::read_file;
using korvo_test::TempDir;
using korvo_test::write_file;

struct ProgramRun {
    int code;
    std::string out, err;
};

// Runs korvo with the arguments (no blanks in them), capturing its output.
ProgramRun korvo_run(const std::string& arguments, const TempDir& scratch,
                     const std::string& environment = "") {
    const std::string out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    const std::string command =
        environment + " " + KORVO_BIN + " " + arguments + " >" + out + " 2>" + err + " </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}

std::vector<std::vector<double>> rows_of(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        for (double v; fields >> v;) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

// A triaxial table of two records (Q4: 1 + 20 numbers), written in
// decreasing strain to show that the rows are put in order.
std::string q4_table() {
    std::string t = "               dz         sig_r[1]\n";
    for (double dz : {-0.00152, -0.00076}) {
        t += std::to_string(dz);
        const double sz = dz < -0.001 ? -180.0 : -160.0;
        for (int p = 0; p < 4; ++p) t += " -100.0 " + std::to_string(sz) + " 0.0 -100.0 -20.0";
        t += "\n";
    }
    return t;
}

TEST(MakeExp, TableBecomesTheMeasuredColumnsInRisingStrain) {
    TempDir dir;
    write_file(dir / "t.triax.txt", q4_table());
    const ProgramRun run =
        korvo_run("--make-exp " + (dir / "t.triax.txt") + " 76 19 " + (dir / "m.exp.txt"), dir);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string text = read_file(dir / "m.exp.txt");
    EXPECT_EQ(text.substr(0, text.find('\n')), "h=76 r=19");
    const auto rows = rows_of(text);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), 15u);
    const double expected[2][15] = {{0, 0, 20, 0, 1, 0, 0, 0, 0, 130, 30, 110, 1.6, 140.0 / 80.0, 60},
                                    {0, 0, 20, 0, 2, 0, 0, 0, 0, 140, 40, 120, 1.8, 160.0 / 80.0, 80}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 15; ++c)
            EXPECT_NEAR(rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)], expected[r][c], 1e-5)
                << "row " << r + 1 << " column " << c + 1;
}

TEST(MakeExp, NoiseIsSeededAndBadInputIsNamed) {
    TempDir dir;
    write_file(dir / "t.triax.txt", q4_table());
    auto make = [&](const std::string& out, const std::string& seed) {
        return korvo_run("--make-exp " + (dir / "t.triax.txt") + " 76 19 " + (dir / out) +
                             " --noise 0.05 --seed " + seed,
                         dir);
    };
    ASSERT_EQ(make("a.exp.txt", "7").code, 0);
    ASSERT_EQ(make("b.exp.txt", "7").code, 0);
    ASSERT_EQ(make("c.exp.txt", "8").code, 0);
    EXPECT_EQ(read_file(dir / "a.exp.txt"), read_file(dir / "b.exp.txt"));
    EXPECT_NE(read_file(dir / "a.exp.txt"), read_file(dir / "c.exp.txt"));
    EXPECT_NEAR(rows_of(read_file(dir / "a.exp.txt"))[0][14], 60.0, 60.0 * 0.5);
    // An existing file (a real measurement, perhaps) is left alone.
    const std::string kept = read_file(dir / "c.exp.txt");
    const ProgramRun again = make("c.exp.txt", "7");
    EXPECT_NE(again.code, 0);
    EXPECT_NE(again.err.find("c.exp.txt: exists already"), std::string::npos) << again.err;
    EXPECT_EQ(read_file(dir / "c.exp.txt"), kept);

    write_file(dir / "bad.triax.txt", "head\n1 2 3\n");
    const ProgramRun bad =
        korvo_run("--make-exp " + (dir / "bad.triax.txt") + " 76 19 " + (dir / "d.exp.txt"), dir);
    EXPECT_NE(bad.code, 0);
    EXPECT_NE(bad.err.find("bad.triax.txt: line 2"), std::string::npos) << bad.err;
    EXPECT_FALSE(exists(dir / "d.exp.txt"));
}

class Batch : public ::testing::Test {
  protected:
    std::string files(const LoopFolder& f) const {
        return "--batch --exp " + f.exp() + " --fem " + f.fem() + " --ga " + f.ga();
    }
    TempDir scratch;
};

TEST_F(Batch, IdentificationPrintsProgressAndTheBestParameters) {
    LoopFolder folder(2);
    const ProgramRun run = korvo_run(files(folder) + " --seed 11", scratch);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("generation 2/2 candidate 1/"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Done!"), std::string::npos);
    EXPECT_NE(run.out.find("Best objective: "), std::string::npos);
    for (const char* name : {"rho (density)", "E (Young's modulus)", "psir (residual dilatancy angle)"})
        EXPECT_NE(run.out.find(name), std::string::npos) << name;
    EXPECT_TRUE(exists(folder.dir / "GA/p.DAT"));
    EXPECT_TRUE(exists(folder.fem() + ".orig"));

    // The same seed gives the same identification.
    LoopFolder again(2);
    const ProgramRun repeat = korvo_run(files(again) + " --seed 11", scratch);
    ASSERT_EQ(repeat.code, 0) << repeat.err;
    auto best = [](const std::string& out) { return out.substr(out.find("Best objective: ")); };
    EXPECT_EQ(best(run.out), best(repeat.out));

    const ProgramRun best_run = korvo_run(files(folder) + " --best", scratch);
    ASSERT_EQ(best_run.code, 0) << best_run.err;
    EXPECT_TRUE(exists(folder.dir / "t.exp.txt.best.txt"));
    EXPECT_NE(best_run.out.find("Best-fit table: "), std::string::npos);
}

TEST_F(Batch, EffectiveAnalysisAndContinue) {
    LoopFolder folder(1);
    ASSERT_EQ(korvo_run(files(folder) + " --effective", scratch).code, 0);
    const ProgramRun resumed = korvo_run(files(folder) + " --continue --effective", scratch);
    ASSERT_EQ(resumed.code, 0) << resumed.err;
    EXPECT_NE(resumed.out.find("generation 1/1 candidate 1/"), std::string::npos) << resumed.out;
}

TEST_F(Batch, RelativePathsNameTheSameFolders) {
    LoopFolder folder(1, 2);
    // The children run in GA/ and FEM/, so the names handed to them must not
    // depend on the folder korvo was started from.
    const ProgramRun run = korvo_run("--batch --exp t.exp.txt --fem FEM/tx.INP --ga ./GA/p.GA", scratch,
                                     "cd " + folder.dir.path() + " &&");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(exists(folder.dir / "GA/p.DAT"));
    EXPECT_TRUE(exists(folder.fem() + ".orig"));
}

TEST_F(Batch, SolverOverTimeIsEndedAndScoredZero) {
    LoopFolder folder(1, 2);
    const ProgramRun run = korvo_run(files(folder) + " --timeout 0.3", scratch, "STAND_IN_SLEEP_SECONDS=30");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("warning: the solver ran longer than"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("Best objective: 0.000000"), std::string::npos) << run.out;
}

TEST_F(Batch, FailuresEndTheRunWithAMessageAndNonZeroCode) {
    struct Case {
        const char* what;
        std::string extra;
        std::string expected;
    };
    LoopFolder folder(1);
    write_file(folder.dir / "GA/bad.GA", "x\nx\nx\nx\nNVariabs   18\n");
    const Case cases[] = {
        // A second --exp/--fem pair makes a series; its missing measured file is named.
        {"missing experimental file", " --exp " + (folder.dir / "none.exp.txt") + " --fem " + folder.fem(),
         "none.exp.txt: cannot open"},
        {"malformed GA file", " --ga " + (folder.dir / "GA/bad.GA"), "bad.GA: line 85"},
        {"unknown option", " --frobnicate", "--frobnicate"},
        {"nothing to continue from", " --continue", "p.ERR: missing"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = korvo_run(files(folder) + c.extra, scratch);
        EXPECT_NE(run.code, 0) << c.what;
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << c.what << ": " << run.err;
    }
    EXPECT_FALSE(exists(folder.dir / "GA/p.ERR")); // nothing was started
}

TEST_F(Batch, PlotNeedsTheWindowsChartDrawing) {
    LoopFolder folder(1, 2);
    const ProgramRun run = korvo_run(files(folder) + " --plot " + (folder.dir / "fit.png"), scratch);
#ifdef KORVO_TEST_HAS_WINDOW
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(exists(folder.dir / "fit.png"));
#else
    EXPECT_NE(run.code, 0);
    EXPECT_NE(run.err.find("--plot needs the window"), std::string::npos) << run.err;
    EXPECT_FALSE(exists(folder.dir / "GA/p.ERR")); // refused before anything ran
#endif
}

TEST_F(Batch, EngineErrorLineEndsTheRun) {
    LoopFolder folder(2);
    // An engine that reports a failed step.
    std::filesystem::remove(folder.dir / "GA/dorn");
    write_file(folder.dir / "GA/dorn", "#!/bin/sh\necho 'SavePhenots: ERROR' > \"$1.ERR\"\n");
    std::filesystem::permissions(folder.dir / "GA/dorn", std::filesystem::perms::owner_all);
    const ProgramRun run = korvo_run(files(folder), scratch);
    EXPECT_EQ(run.code, 3);
    EXPECT_NE(run.err.find("SavePhenots: ERROR"), std::string::npos) << run.err;
}

} // namespace
