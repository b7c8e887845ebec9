// Candidates evaluated side by side (korvo --batch --jobs N): the same
// identification as one at a time, and the job folders' files handed back
// to FEM/ as a one-at-a-time loop leaves them.
#include "job_folders.h"
#include "loop_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using korvo_test::exists;
using korvo_test::LoopFolder;
using korvo_test::read_file;
using korvo_test::TempDir;
using korvo_test::write_file;

struct ProgramRun {
    int code;
    std::string out, err;
};

ProgramRun korvo_batch(const LoopFolder& f, const std::string& extra, const TempDir& scratch,
                       const std::string& environment = "") {
    const std::string out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    const std::string command = environment + " " + KORVO_BIN + " --batch --exp " + f.exp() + " --fem " +
                                f.fem() + " --ga " + f.ga() + " " + extra + " >" + out + " 2>" + err +
                                " </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}

// Every file below dir (names relative to it) with its content.
std::map<std::string, std::string> files_below(const std::string& dir) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            found[fs::relative(entry.path(), dir).string()] = read_file(entry.path().string());
    return found;
}

int line_count(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    return lines;
}

TEST(ParallelJobs, SameObjectivesReportsAndSolverFilesAsOneJob) {
    TempDir scratch;
    LoopFolder one(3, 8);
    const ProgramRun reference = korvo_batch(one, "--seed 5 --jobs 1", scratch);
    ASSERT_EQ(reference.code, 0) << reference.err;
    const auto fem_one = files_below(one.dir / "FEM");
    ASSERT_TRUE(fem_one.count("tx.INP.orig"));

    for (int jobs : {2, 3, 8}) {
        SCOPED_TRACE("--jobs " + std::to_string(jobs));
        LoopFolder many(3, 8);
        const ProgramRun run = korvo_batch(many, "--seed 5 --jobs " + std::to_string(jobs), scratch);
        ASSERT_EQ(run.code, 0) << run.err;
        for (const char* name : {"GA/p.DAT", "GA/p.statistics.txt", "GA/p.best.txt", "GA/p.DORN"})
            EXPECT_EQ(read_file(many.dir / name), read_file(one.dir / name)) << name;
        EXPECT_EQ(run.out.substr(run.out.find("Best objective: ")),
                  reference.out.substr(reference.out.find("Best objective: ")));
        // The last candidate's trial input, the kept template, and no job folders.
        EXPECT_EQ(files_below(many.dir / "FEM"), fem_one);
        EXPECT_FALSE(exists(many.dir / "FEM/.jobs"));
    }
}

TEST(ParallelJobs, FailedOrOverTimeRunsEachKeepTheirObjectiveLine) {
    struct Case {
        const char* what;
        const char* environment;
        const char* extra;
        const char* warning;
    };
    const Case cases[] = {
        {"non-finite", "STAND_IN_EXIT_CODE=3", "", "the solver ended with exit status 3"},
        {"over time", "STAND_IN_SLEEP_SECONDS=30", "--timeout 0.5", "the solver ran longer than 0.5 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir scratch;
        LoopFolder folder(1, 4);
        const ProgramRun run =
            korvo_batch(folder, std::string("--jobs 4 ") + c.extra, scratch, c.environment);
        // No candidate scored: the identification failed.
        EXPECT_EQ(run.code, 4) << run.err;
        EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
        const std::string objectives = read_file(folder.dir / "GA/p.DAT");
        // One progress line per scored candidate (the phenotype file now
        // holds the list bred by the engine run that scored this one).
        int candidates = 0;
        for (std::size_t at = run.out.find("candidate "); at != std::string::npos;
             at = run.out.find("candidate ", at + 1))
            ++candidates;
        ASSERT_GT(candidates, 1);
        EXPECT_EQ(line_count(objectives), candidates) << objectives;
        EXPECT_EQ(objectives.find_first_not_of(" 0.E+-\n"), std::string::npos) << objectives;
        EXPECT_FALSE(exists(folder.dir / "FEM/.jobs"));
    }
}

// A mesh the solver cannot read fails every candidate alike: the run stops
// with the first failure, which names the files in FEM/ (the job folders'
// links point there), not the job folder, and leaves no job folder behind.
TEST(ParallelJobs, UnreadableMeshStopsTheRunAtTheFirstCandidate) {
    TempDir scratch;
    LoopFolder folder(3, 6);
    const ProgramRun run = korvo_batch(folder, "--jobs 4", scratch, "STAND_IN_NO_OUTPUT=1");
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_NE(run.err.find(folder.fem() + ": the solver cannot read an input that every candidate shares"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Cannot open mesh file " + (folder.dir / "FEM/tx.MSH.INP")), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("/.jobs/"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("generation 2/"), std::string::npos) << run.out;
    EXPECT_FALSE(exists(folder.dir / "FEM/.jobs"));
    EXPECT_NE(run.err.find("--continue"), std::string::npos) << run.err;
}

TEST(ParallelJobs, JobsOutOfRangeAreRefused) {
    TempDir scratch;
    LoopFolder folder(1, 2);
    for (const char* jobs : {"0", "-1", "two", "101"}) {
        const ProgramRun run = korvo_batch(folder, std::string("--jobs ") + jobs, scratch);
        EXPECT_NE(run.code, 0) << jobs;
        EXPECT_NE(run.err.find("--jobs needs a whole number"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(exists(folder.dir / "GA/p.ERR")); // refused before anything ran
}

// What the runs of a generation left in their folders, handed to FEM/.
class HandOver : public ::testing::Test {
  protected:
    void SetUp() override {
        names.CurrentDir = dir.path();
        names.FEMname = "tx";
        fs::create_directory(dir / "FEM");
        write_file(dir / "FEM/tx.MSH.INP", "mesh\n");
        write_file(dir / "FEM/tx.7.TXT", "earlier run\n");
        write_file(dir / "FEM/tx.005.OUT.DAT", "earlier report 5\n");
        for (int candidate : {1, 2}) {
            folders.push_back(korvo::job_folder(names, candidate));
            korvo::prepare_job_folder(names, folders.back());
        }
    }
    TempDir dir;
    korvo::FileNames names;
    std::vector<std::string> folders;
};

TEST_F(HandOver, LastWriterOfEachFileWinsAndThePostPathIsRestored) {
    const std::string& first = folders[0];
    const std::string& second = folders[1];
    ASSERT_EQ(read_file(first + "tx.MSH.INP"), "mesh\n");
    write_file(first + "tx.INP", "trial 1\n");
    write_file(first + "tx.7.TXT", "run 1\n");
    write_file(first + "tx.001.OUT.DAT", "run 1 report 1\n");
    write_file(first + "tx.002.OUT.DAT", "run 1 report 2\n");
    write_file(first + "tx.post.res",
               "Result \"D\" \"" + first + "tx.post.res\" 1 Vector\nx \"" + first + "tx.post.res\"\n");
    write_file(second + "tx.INP", "trial 2\n");
    write_file(second + "tx.7.TXT", "run 2\n");
    write_file(second + "tx.001.OUT.DAT", "run 2 report 1\n");
    write_file(second + "Errors.txt", "none\n");
    for (const std::string& folder : folders) korvo::hand_over_monitor_files(names, folder);
    korvo::hand_over_job_outputs(names, folders);

    const std::map<std::string, std::string> expected = {
        {"tx.INP", "trial 2\n"},
        // A further monitored node's lines: the last run's, as a run in FEM/
        // leaves them (each starts them afresh).
        {"tx.7.TXT", "run 2\n"},
        // The second run stopped earlier; starting, it removed the first
        // run's reports, as it does in FEM/, but not the earlier report 5
        // beyond the gap.
        {"tx.001.OUT.DAT", "run 2 report 1\n"},
        {"tx.005.OUT.DAT", "earlier report 5\n"},
        {"Errors.txt", "none\n"},
        {"tx.MSH.INP", "mesh\n"},
        {"tx.post.res", "Result \"D\" \"" + (dir / "FEM/tx.post.res") + "\" 1 Vector\nx \"" +
                            (dir / "FEM/tx.post.res") + "\"\n"},
    };
    korvo::remove_job_folders(names);
    EXPECT_EQ(files_below(dir / "FEM"), expected);
}

// Reports left in FEM/ after the runs of a generation: as the runs leave them
// one after another, each first removing the reports numbered contiguously
// from 001.
TEST_F(HandOver, ReportsAreThoseARunAfterTheOtherLeaves) {
    struct Case {
        const char* what;
        std::vector<int> before, first, second; // report numbers in FEM/ and written by the runs
        std::map<int, std::string> after;       // number -> "old", "run 1" or "run 2"
    };
    const Case cases[] = {
        {"the last run wrote the most",
         {1, 2, 3},
         {1, 2},
         {1, 2, 3, 4},
         {{1, "run 2"}, {2, "run 2"}, {3, "run 2"}, {4, "run 2"}, {5, "old"}}},
        {"the last run wrote none", {1, 2, 3}, {1}, {}, {{5, "old"}}},
        {"a gap at 001 keeps old reports until a run fills it",
         {2},
         {1},
         {1, 2, 3},
         {{1, "run 2"}, {2, "run 2"}, {3, "run 2"}, {5, "old"}}},
        {"the first run's reports beyond the second's", {}, {1, 2, 3}, {1}, {{1, "run 2"}, {5, "old"}}},
    };
    auto report = [](int number) {
        char name[32];
        std::snprintf(name, sizeof name, "tx.%03d.OUT.DAT", number);
        return std::string(name);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 1; n <= 9; ++n) fs::remove(dir / ("FEM/" + report(n)));
        write_file(dir / ("FEM/" + report(5)), "old\n");
        for (int n : c.before) write_file(dir / ("FEM/" + report(n)), "old\n");
        for (int n : c.first) write_file(folders[0] + report(n), "run 1\n");
        for (int n : c.second) write_file(folders[1] + report(n), "run 2\n");
        korvo::hand_over_job_outputs(names, folders);
        korvo::clear_job_folders(names);
        std::map<int, std::string> after;
        for (int n = 1; n <= 9; ++n)
            if (exists(dir / ("FEM/" + report(n)))) after[n] = read_file(dir / ("FEM/" + report(n)));
        for (auto& [n, text] : after) text.pop_back(); // the line end
        EXPECT_EQ(after, c.after);
    }
}

TEST_F(HandOver, ClearedFoldersKeepOnlyTheirInputLinksAndFollowAReplacedInput) {
    write_file(folders[0] + "tx.INP", "trial 1\n");
    write_file(folders[1] + "tx.003.OUT.DAT", "left by an interrupted run\n");
    fs::create_directory(folders[1] + "stray");
    korvo::clear_job_folders(names);
    for (const std::string& folder : folders) {
        EXPECT_EQ(files_below(folder), (std::map<std::string, std::string>{{"tx.MSH.INP", "mesh\n"}}))
            << folder;
        EXPECT_FALSE(exists(folder + "stray"));
    }

    // The mesh in FEM/ replaced by a new file: the next run must not read the old one.
    fs::remove(dir / "FEM/tx.MSH.INP");
    write_file(dir / "FEM/tx.MSH.INP", "new mesh\n");
    korvo::prepare_job_folder(names, folders[0]);
    EXPECT_EQ(read_file(folders[0] + "tx.MSH.INP"), "new mesh\n");
}

} // namespace
