// The korvo program: batch identification and synthetic experimental files.
#include "loop_fixture.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cctype>
#include <sstream>
#include <vector>

namespace {

using korvo_test::exists;
using korvo_test::korvo_run;
using korvo_test::LoopFolder;
using korvo_test::ProgramRun;
using korvo_test::read_file;
using korvo_test::TempDir;
using korvo_test::write_file;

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
    // The one generation is scored: continuing has nothing to do but say so.
    const ProgramRun ended = korvo_run(files(folder) + " --continue --effective", scratch);
    ASSERT_EQ(ended.code, 0) << ended.err;
    EXPECT_NE(ended.out.find("The identification has ended"), std::string::npos) << ended.out;
    EXPECT_EQ(ended.out.find("generation 2/"), std::string::npos) << ended.out;
    // With two generations set it evaluates the second.
    write_file(folder.ga(), korvo_test::ga_parameters(2, 6));
    const ProgramRun resumed = korvo_run(files(folder) + " --continue --effective", scratch);
    ASSERT_EQ(resumed.code, 0) << resumed.err;
    EXPECT_NE(resumed.out.find("generation 2/2 candidate 1/"), std::string::npos) << resumed.out;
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
    EXPECT_EQ(run.code, 4) << run.err;
    EXPECT_NE(run.err.find("warning: generation 1, candidate 1: the solver ran longer than"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("No candidate scored above the failure threshold 0.01"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("Best objective"), std::string::npos) << run.out;
}

TEST_F(Batch, FailuresEndTheRunWithAMessageAndNonZeroCode) {
    struct Case {
        const char* what;
        std::string extra;
        std::string expected;
    };
    LoopFolder folder(1);
    write_file(folder.dir / "GA/bad.GA", "x\nx\nx\nx\nNVariabs   18\n");
    // A population the engine's 8-bit count cannot hold: the engine's reason
    // reaches the user, not the count's low byte.
    std::string huge = korvo_test::ga_parameters(1, 6);
    huge.replace(huge.find("PopSize 6"), 9, "PopSize 100000000");
    write_file(folder.dir / "GA/huge.GA", huge);
    const Case cases[] = {
        // A second --exp/--fem pair makes a series; its missing measured file is named.
        {"missing experimental file", " --exp " + (folder.dir / "none.exp.txt") + " --fem " + folder.fem(),
         "none.exp.txt: cannot open"},
        {"malformed GA file", " --ga " + (folder.dir / "GA/bad.GA"), "bad.GA: line 6: file ends before"},
        {"population beyond the engine's", " --ga " + (folder.dir / "GA/huge.GA"),
         "huge.GA: line 81: PopSize 100000000 is not a count of 0..65535"},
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

// The parameter lines that korvo prints after "Best objective: ". (The
// objective itself is the engine's record, kept with five decimals, where
// the best run prints its own score.)
std::string printed_best(const std::string& out) {
    std::size_t at = out.find("Best objective: ");
    if (at == std::string::npos) return std::string();
    at = out.find('\n', at) + 1;
    // The parameter block ends at the best-fit table's line or at the blank
    // line before the identifiability table.
    std::size_t end = out.find("Best-fit table", at);
    const std::size_t blank = out.find("\n\n", at);
    if (blank != std::string::npos && blank + 1 < end) end = blank + 1;
    return out.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST_F(Batch, PrintedBestIsWhatTheBestRunRunsNext) {
    // Small seeded identifications; in each the engine's best is found in
    // whichever generation, the last one included.
    for (const int seed : {3, 11, 29}) {
        for (const int generations : {1, 3}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(generations) +
                         " generations");
            LoopFolder folder(generations, 4);
            const ProgramRun run = korvo_run(files(folder) + " --seed " + std::to_string(seed), scratch);
            ASSERT_EQ(run.code, 0) << run.err;
            const ProgramRun best = korvo_run(files(folder) + " --best", scratch);
            ASSERT_EQ(best.code, 0) << best.err;
            const std::string printed = printed_best(run.out);
            ASSERT_FALSE(printed.empty()) << run.out;
            EXPECT_EQ(printed, printed_best(best.out));
        }
    }
}

TEST_F(Batch, ExitCodesTellWhatHappened) {
    struct Case {
        const char* what;
        std::string arguments;
        std::string environment;
        int code;
        std::string expected_err;
    };
    LoopFolder folder(1, 2);
    const std::string mesh_missing = "STAND_IN_NO_OUTPUT=1";
    const std::string non_finite = "STAND_IN_EXIT_CODE=3";
    write_file(folder.dir / "GA/v17.GA", korvo_test::ga_parameters(1, 2));
    {
        // 17 variables: the count on line 5 and one variable block less.
        std::string text = korvo_test::ga_parameters(1, 2);
        text.replace(text.find("NVariabs   18"), 13, "NVariabs   17");
        const std::size_t psir = text.find("psir_min");
        text.erase(psir, text.find("Population") - psir);
        write_file(folder.dir / "GA/v17.GA", text);
    }
    const Case cases[] = {
        {"identification done", files(folder), "", 0, ""},
        {"best run done", files(folder) + " --best", "", 0, ""},
        {"unreadable measured file",
         "--batch --exp " + (folder.dir / "none.exp.txt") + " --fem " + folder.fem() + " --ga " + folder.ga(),
         "", 1, "none.exp.txt: cannot open"},
        {"17 variables", files(folder) + " --ga " + (folder.dir / "GA/v17.GA"), "", 1,
         "v17.GA: line 5: Incorrect number of variables! The file has 17;"},
        {"unknown option", files(folder) + " --frobnicate", "", 2, "usage: korvo --batch"},
        // No candidate can mend a mesh the solver cannot read: the run stops
        // at the first, naming the template.
        {"mesh unreadable", files(folder) + " --fresh", mesh_missing, 1,
         "FEM/tx.INP: the solver cannot read an input that every candidate shares: generation 1, candidate "
         "1: "
         "the solver ended with exit status 253 (-3): \"Error in MSH reading (1) :( - Cannot open mesh "
         "file "},
        {"every solver run failed", files(folder) + " --fresh", non_finite, 4,
         "No candidate scored above the failure threshold 0.01; the identification found no parameters.\n"
         "First failure: generation 1, candidate 1: the solver ended with exit status 3, a stage ended on a "
         "non-finite solution: \"Error! Numerical instability.\""},
        {"best run failed", files(folder) + " --best", mesh_missing, 4,
         "korvo: the run of the best candidate failed (objective 0.000000): the best candidate: the solver "
         "ended "
         "with exit status 253 (-3)"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = korvo_run(c.arguments, scratch, c.environment);
        EXPECT_EQ(run.code, c.code) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.expected_err), std::string::npos) << c.what << ": " << run.err;
    }
    // The solver's own words are kept in its log in FEM/.
    EXPECT_NE(read_file(folder.dir / "FEM/tx.kestrin.log").find("Cannot open mesh file"), std::string::npos);
}

TEST_F(Batch, HelpAndVersionNeedNoDisplay) {
    const std::string no_display = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
    const ProgramRun help = korvo_run("--help", scratch, no_display);
    EXPECT_EQ(help.code, 0) << help.err;
    EXPECT_NE(help.out.find("usage: korvo"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("4 no candidate scored above 0.01"), std::string::npos) << help.out;
    const ProgramRun version = korvo_run("--version", scratch, no_display);
    EXPECT_EQ(version.code, 0) << version.err;
    // A semantic version and the commit built (a tree without git history: "unknown commit").
    // (Read by hand: the sanitizer build's warnings on libstdc++'s regex are errors.)
    auto semantic_version_and_commit = [](const std::string& text) {
        std::size_t at = std::string("korvo ").size();
        if (text.compare(0, at, "korvo ") != 0) return false;
        for (int part = 0; part < 3; ++part) {
            const std::size_t from = at;
            while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
            if (at == from) return false;
            if (part < 2 && (at >= text.size() || text[at++] != '.')) return false;
        }
        const std::string rest = text.substr(at);
        if (rest == ", unknown commit\n") return true;
        if (rest.compare(0, 9, ", commit ") != 0 || rest.size() < 11 || rest.back() != '\n') return false;
        for (std::size_t k = 9; k + 1 < rest.size(); ++k)
            if (!std::isalnum(static_cast<unsigned char>(rest[k])) && rest[k] != '.' && rest[k] != '-') return false;
        return true;
    };
    EXPECT_TRUE(semantic_version_and_commit(version.out)) << version.out;
    EXPECT_FALSE(semantic_version_and_commit("korvo 1.0, commit abc\n"));
    EXPECT_FALSE(semantic_version_and_commit("korvo 1.0.0 commit abc\n"));
    const ProgramRun unknown = korvo_run("--frobnicate", scratch, no_display);
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.err.find("korvo: unknown option \"--frobnicate\""), std::string::npos) << unknown.err;
    EXPECT_NE(unknown.err.find("usage: korvo"), std::string::npos) << unknown.err;
}

TEST_F(Batch, MeshOfAnotherSizeThanTheMeasuredSpecimenIsRefused) {
    struct Case {
        const char* what;
        double height_m, radius_m;
        int code;
        std::string expected_err;
    };
    // The measured specimen is 76 mm high, 19 mm in radius; 0.5 % of 76 mm is 0.38 mm.
    const Case cases[] = {
        {"same size", 0.076, 0.019, 0, ""},
        {"within 0.5 %", 0.0763, 0.01905, 0, ""},
        {"100 mm high", 0.100, 0.019, 1, "the mesh is 100 mm high, h = 76 mm;"},
        {"wider", 0.076, 0.020, 1, "the mesh's radius is 20 mm, r = 19 mm;"},
    };
    for (const Case& c : cases) {
        LoopFolder folder(1, 2);
        std::string mesh = "4\n0 0\n" + std::to_string(c.radius_m) + " 0\n" + std::to_string(c.radius_m) +
                           " " + std::to_string(c.height_m) + "\n0 " + std::to_string(c.height_m) + "\n";
        write_file(folder.dir / "FEM/tx.MSH.INP", mesh);
        const ProgramRun run = korvo_run(files(folder), scratch);
        EXPECT_EQ(run.code, c.code) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.expected_err), std::string::npos) << c.what << ": " << run.err;
        if (c.code != 0) {
            EXPECT_NE(run.err.find("they differ by more than 0.5 %"), std::string::npos) << run.err;
            EXPECT_FALSE(exists(folder.dir / "GA/p.ERR")) << c.what; // refused before anything ran
        }
    }
}

// A second run in a folder where an identification has begun never writes
// over it or appends to it: refused, naming --continue and --fresh; --fresh
// first moves the earlier files into a dated archive folder beside them.
TEST_F(Batch, UsedFolderIsRefusedOrArchivedWithFresh) {
    namespace fs = std::filesystem;
    LoopFolder folder(2, 4);
    ASSERT_EQ(korvo_run(files(folder) + " --seed 1", scratch).code, 0);
    const std::string first_best = read_file(folder.dir / "GA/p.best.txt");
    const std::string first_statistics = read_file(folder.dir / "GA/p.statistics.txt");
    const std::string first_identifiability = read_file(folder.dir / "t.exp.txt.identifiability.txt");
    ASSERT_FALSE(first_best.empty());
    ASSERT_FALSE(first_identifiability.empty());

    const ProgramRun again = korvo_run(files(folder) + " --seed 5", scratch);
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("GA/p.DORN: an identification of " + folder.ga() + " has begun"),
              std::string::npos)
        << again.err;
    for (const char* option : {"--continue", "--fresh"})
        EXPECT_NE(again.err.find(option), std::string::npos) << option << ": " << again.err;
    EXPECT_EQ(read_file(folder.dir / "GA/p.best.txt"), first_best);
    EXPECT_EQ(read_file(folder.dir / "GA/p.statistics.txt"), first_statistics);
    EXPECT_EQ(korvo_run(files(folder) + " --fresh --continue", scratch).code, 2);

    const ProgramRun fresh = korvo_run(files(folder) + " --seed 5 --fresh", scratch);
    ASSERT_EQ(fresh.code, 0) << fresh.err;
    std::vector<fs::path> archives;
    for (const auto& entry : fs::directory_iterator(folder.dir / "GA"))
        if (entry.path().filename().string().rfind("p.archive-", 0) == 0) archives.push_back(entry.path());
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_NE(fresh.out.find("The earlier run's files are kept in " + archives[0].string()),
              std::string::npos)
        << fresh.out;
    // p.archive-YYYYMMDD-HHMMSS
    EXPECT_EQ(archives[0].filename().string().size(), std::string("p.archive-20261215-140000").size());
    EXPECT_EQ(read_file(archives[0] / "p.best.txt"), first_best);
    EXPECT_EQ(read_file(archives[0] / "p.statistics.txt"), first_statistics);
    EXPECT_EQ(read_file(archives[0] / "t.exp.txt.identifiability.txt"), first_identifiability);
    // The new run's files hold that run alone, as in a folder never used.
    LoopFolder unused(2, 4);
    ASSERT_EQ(korvo_run(files(unused) + " --seed 5", scratch).code, 0);
    for (const char* file : {"GA/p.best.txt", "GA/p.statistics.txt"})
        EXPECT_EQ(read_file(folder.dir / file), read_file(unused.dir / file)) << file;
    EXPECT_TRUE(exists(folder.dir / "t.exp.txt.identifiability.txt"));
}

// Several starts run in copies of the folder, starts/<k>/: an earlier run's
// starts make the folder a used one like the engine's files do, --fresh
// archives them, and a stop request reaches every running start, which
// keeps its own engine files for --continue.
TEST_F(Batch, SeveralStartsKeepEarlierStartsAndStopTogether) {
    namespace fs = std::filesystem;
    LoopFolder folder(2, 4);
    fs::create_directories(folder.dir / "starts/1/GA");
    write_file(folder.dir / "starts/1/GA/p.best.txt", "an earlier start\n");
    const ProgramRun refused = korvo_run(files(folder) + " --starts 2 --seed 1", scratch);
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("starts: an identification of"), std::string::npos) << refused.err;
    EXPECT_EQ(read_file(folder.dir / "starts/1/GA/p.best.txt"), "an earlier start\n");
    EXPECT_EQ(korvo_run(files(folder) + " --seed 1 --no-identifiability", scratch).code, 1)
        << "one search is refused there too";

    const ProgramRun stopped =
        korvo_run(files(folder) + " --starts 2 --seed 1 --fresh --no-identifiability", scratch,
                  "STAND_IN_SLEEP_SECONDS=1 timeout --preserve-status -s TERM 4");
    EXPECT_EQ(stopped.code, 143) << stopped.err;
    EXPECT_NE(stopped.err.find("each start keeps its engine files"), std::string::npos) << stopped.err;
    std::vector<fs::path> archives;
    for (const auto& entry : fs::directory_iterator(folder.dir / "GA"))
        if (entry.path().filename().string().rfind("p.archive-", 0) == 0) archives.push_back(entry.path());
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(read_file(archives[0] / "starts/1/GA/p.best.txt"), "an earlier start\n");
    for (const char* start : {"starts/1", "starts/2"}) {
        EXPECT_TRUE(exists(folder.dir / (std::string(start) + "/GA/p.DORN"))) << start;
        EXPECT_FALSE(exists(folder.dir / (std::string(start) + "/FEM/.jobs"))) << start;
    }

    // The same command with --continue ends every start as an uninterrupted
    // run of it does, takes the best, and runs no ended start again.
    const std::string command = files(folder) + " --starts 2 --seed 1 --no-identifiability";
    const ProgramRun resumed = korvo_run(command + " --continue", scratch);
    ASSERT_EQ(resumed.code, 0) << resumed.err << resumed.out;
    LoopFolder whole(2, 4);
    ASSERT_EQ(korvo_run(files(whole) + " --starts 2 --seed 1 --no-identifiability", scratch).code, 0);
    for (const char* file : {"starts/1/GA/p.best.txt", "starts/2/GA/p.statistics.txt", "GA/p.best.txt"})
        EXPECT_EQ(read_file(folder.dir / file), read_file(whole.dir / file)) << file;
    const ProgramRun again = korvo_run(command + " --continue", scratch);
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.out.find("Start 1: ended in the earlier run"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("Start 2: ended in the earlier run"), std::string::npos) << again.out;
    EXPECT_EQ(read_file(folder.dir / "starts/1/GA/p.best.txt"),
              read_file(whole.dir / "starts/1/GA/p.best.txt"));
    // --best runs the working folder's best record; the starts play no part.
    EXPECT_EQ(korvo_run(command + " --best", scratch).code, 0);
    EXPECT_TRUE(exists(folder.dir / "t.exp.txt.best.txt"));
}

// Ctrl-C (SIGINT) or a kill (SIGTERM) while solver runs are under way: the
// runs are ended, FEM/.jobs is removed, the message says how to go on, and
// --continue then ends with the engine files of an uninterrupted run.
TEST_F(Batch, StopRequestKeepsTheRunResumable) {
    struct Case {
        const char* signal;
        int code;
        const char* jobs;
    } cases[] = {{"INT", 130, "1"}, {"TERM", 143, "3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        LoopFolder stopped(3, 4), whole(3, 4);
        const std::string options = std::string(" --seed 7 --no-identifiability --jobs ") + c.jobs;
        // Each solver run takes a second: the signal comes while runs of the
        // first generation are under way.
        const ProgramRun run = korvo_run(
            files(stopped) + options, scratch,
            std::string("STAND_IN_SLEEP_SECONDS=1 timeout --preserve-status -s ") + c.signal + " 2.5");
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(std::string("interrupted (SIG") + c.signal + ")"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("the same command with --continue goes on"), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("Done!"), std::string::npos) << run.out;
        EXPECT_FALSE(exists(stopped.dir / "FEM/.jobs"));
        const ProgramRun resumed = korvo_run(files(stopped) + options + " --continue", scratch);
        ASSERT_EQ(resumed.code, 0) << resumed.err;
        ASSERT_EQ(korvo_run(files(whole) + options, scratch).code, 0);
        for (const char* file : {"GA/p.best.txt", "GA/p.statistics.txt", "GA/p.PHT"})
            EXPECT_EQ(read_file(stopped.dir / file), read_file(whole.dir / file)) << file;
    }
}

// A stop at any moment of an identification (a solver run of the search, of
// the polish or of the identifiability analysis) ends with 143 and the
// how-to-continue message, leaves no job folder, and --continue then leaves
// every file an uninterrupted run leaves, byte for byte; --continue once
// more changes nothing. The stand-in counts its runs and sends the stop in
// run K, so the moment does not depend on the machine's speed or cores.
TEST_F(Batch, StopAtAnyMomentThenContinueGivesTheUninterruptedFiles) {
    namespace fs = std::filesystem;
    const std::string options = " --seed 3 --jobs 1 --no-serve";
    const char* outputs[] = {"GA/p.best.txt", "GA/p.statistics.txt", "GA/p.PHT", "GA/p.DAT",
                             "GA/p.DORN",     "GA/p.ended",          "t.exp.txt.identifiability.txt"};
    auto count_of = [](const fs::path& file) {
        std::error_code error;
        return static_cast<int>(fs::file_size(file, error));
    };
    // Where the runs of the search end and those of the analysis begin.
    LoopFolder whole(2, 4), searched(2, 4);
    ASSERT_EQ(korvo_run(files(whole) + options, scratch, "STAND_IN_RUN_COUNT=" + (whole.dir / "runs")).code, 0);
    const ProgramRun polished = korvo_run(files(searched) + options + " --no-identifiability", scratch,
                                          "STAND_IN_RUN_COUNT=" + (searched.dir / "runs"));
    ASSERT_EQ(polished.code, 0) << polished.err;
    ASSERT_NE(polished.out.find("Polish: iteration"), std::string::npos) << polished.out;
    const int all_runs = count_of(whole.dir / "runs"), polish_end = count_of(searched.dir / "runs");
    ASSERT_GT(all_runs, polish_end + 1);
    for (const char* file : {"GA/p.ended", "t.exp.txt.identifiability.txt"})
        ASSERT_TRUE(exists(whole.dir / file)) << file;

    struct Case {
        const char* moment;
        int run;
        const char* says;
    } cases[] = {
        {"search", 2, "goes on from the last candidate list"},
        {"last run of the polish", polish_end, "during the polish"},
        {"first run of the analysis", polish_end + 1, "during the identifiability analysis"},
        {"last run of the analysis", all_runs, "during the identifiability analysis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moment);
        LoopFolder folder(2, 4);
        const ProgramRun stopped = korvo_run(files(folder) + options, scratch,
                                             "STAND_IN_RUN_COUNT=" + (folder.dir / "runs") +
                                                 " STAND_IN_STOP_PARENT_AT=" + std::to_string(c.run));
        EXPECT_EQ(stopped.code, 143) << stopped.err << stopped.out;
        EXPECT_NE(stopped.err.find(c.says), std::string::npos) << stopped.err;
        EXPECT_NE(stopped.err.find("the same command with --continue goes on"), std::string::npos) << stopped.err;
        EXPECT_EQ(stopped.err.find("terminate called"), std::string::npos) << stopped.err;
        EXPECT_FALSE(exists(folder.dir / "FEM/.jobs"));
        const ProgramRun resumed = korvo_run(files(folder) + options + " --continue", scratch);
        ASSERT_EQ(resumed.code, 0) << resumed.err;
        for (const char* file : outputs)
            EXPECT_EQ(read_file(folder.dir / file), read_file(whole.dir / file)) << file;
        const ProgramRun again = korvo_run(files(folder) + options + " --continue", scratch);
        ASSERT_EQ(again.code, 0) << again.err;
        EXPECT_NE(again.out.find("nothing to continue, and no file was changed"), std::string::npos) << again.out;
        for (const char* file : outputs)
            EXPECT_EQ(read_file(folder.dir / file), read_file(whole.dir / file)) << file;
    }

    // Several starts: the last solver run is one of the parent's own polish,
    // after every start has ended. --continue polishes again and appends the
    // best of the starts once, as the uninterrupted run does.
    const std::string starts = options + " --starts 2 --no-identifiability";
    LoopFolder whole_starts(2, 4), stopped_starts(2, 4);
    ASSERT_EQ(
        korvo_run(files(whole_starts) + starts, scratch, "STAND_IN_RUN_COUNT=" + (whole_starts.dir / "runs")).code,
        0);
    const ProgramRun stopped = korvo_run(files(stopped_starts) + starts, scratch,
                                         "STAND_IN_RUN_COUNT=" + (stopped_starts.dir / "runs") +
                                             " STAND_IN_STOP_PARENT_AT=" +
                                             std::to_string(count_of(whole_starts.dir / "runs")));
    EXPECT_EQ(stopped.code, 143) << stopped.err << stopped.out;
    EXPECT_NE(stopped.err.find("during the polish"), std::string::npos) << stopped.err;
    EXPECT_FALSE(exists(stopped_starts.dir / "FEM/.jobs"));
    ASSERT_EQ(korvo_run(files(stopped_starts) + starts + " --continue", scratch).code, 0);
    for (const char* file : {"GA/p.best.txt", "GA/p.ended"})
        EXPECT_EQ(read_file(stopped_starts.dir / file), read_file(whole_starts.dir / file)) << file;
}

// The run of the best candidate writes its own identifiability file beside
// the identification's, which stays as it was; a poor fit of a solver run
// that went well is a result (exit 0, the table written), not a failure.
TEST_F(Batch, BestRunKeepsTheIdentificationsFilesAndAPoorFitIsAResult) {
    LoopFolder folder(1, 4);
    ASSERT_EQ(korvo_run(files(folder) + " --seed 3", scratch).code, 0);
    const std::string identification = read_file(folder.dir / "t.exp.txt.identifiability.txt");
    ASSERT_FALSE(identification.empty());
    const ProgramRun best = korvo_run(files(folder) + " --best", scratch);
    ASSERT_EQ(best.code, 0) << best.err;
    EXPECT_EQ(read_file(folder.dir / "t.exp.txt.identifiability.txt"), identification);
    EXPECT_NE(read_file(folder.dir / "t.exp.txt.best.identifiability.txt").find("verdict"),
              std::string::npos);

    // A best record far from the measurement: A = E = 5000 against the
    // measured 100 of the stand-in's curve q = A e1 / (B + e1).
    write_file(folder.dir / "GA/p.best.txt",
               "  Itr    Objective      Phenots\n    1 1.0 2.0 5000.0 1.0 0.0 25.0 5.0 "
               "0.5 1.5 36.0 0.5 1.5 10.0 6.0 30.0 6.0 2.0 0.3 3.0\n");
    std::filesystem::remove(folder.dir / "t.exp.txt.best.txt");
    const ProgramRun poor = korvo_run(files(folder) + " --best", scratch);
    EXPECT_EQ(poor.code, 0) << poor.err;
    EXPECT_NE(poor.out.find("The fit is poor: objective "), std::string::npos) << poor.out;
    EXPECT_TRUE(exists(folder.dir / "t.exp.txt.best.txt"));
}

} // namespace
