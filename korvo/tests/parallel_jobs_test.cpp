// Candidates evaluated side by side (korvo --batch --jobs N): the same
// identification as one at a time, and the job folders' files handed back
// to FEM/ as a one-at-a-time loop leaves them.
#include "job_folders.h"
#include "loop_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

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
        {"no outputs", "STAND_IN_NO_OUTPUT=1", "", "the solver ended without writing"},
        {"over time", "STAND_IN_SLEEP_SECONDS=30", "--timeout 0.5", "the solver ran longer than 0.5 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir scratch;
        LoopFolder folder(1, 4);
        const ProgramRun run =
            korvo_batch(folder, std::string("--jobs 4 ") + c.extra, scratch, c.environment);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
        const std::string objectives = read_file(folder.dir / "GA/p.DAT");
        const int candidates = line_count(read_file(folder.dir / "GA/p.PHT")) - 1;
        ASSERT_GT(candidates, 1);
        EXPECT_EQ(line_count(objectives), candidates) << objectives;
        EXPECT_EQ(objectives.find_first_not_of(" 0.E+-\n"), std::string::npos) << objectives;
        EXPECT_FALSE(exists(folder.dir / "FEM/.jobs"));
    }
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

// A job folder's leftovers after scoring, handed to FEM/.
class CollectOutputs : public ::testing::Test {
  protected:
    void SetUp() override {
        names.CurrentDir = dir.path();
        names.FEMname = "tx";
        fs::create_directory(dir / "FEM");
        write_file(dir / "FEM/tx.MSH.INP", "mesh\n");
        write_file(dir / "FEM/tx.7.TXT", "earlier run\n");
        write_file(dir / "FEM/tx.005.OUT.DAT", "earlier report 5\n");
        folder = korvo::job_folder(names, 2);
        korvo::prepare_job_folder(names, folder);
    }
    TempDir dir;
    korvo::FileNames names;
    std::string folder;
};

TEST_F(CollectOutputs, ReplacesRecreatedFilesAppendsMonitorLinesAndRestoresThePostPath) {
    ASSERT_EQ(read_file(folder + "tx.MSH.INP"), "mesh\n");
    write_file(folder + "tx.INP", "trial input\n");
    write_file(folder + "tx.7.TXT", "this run\n");
    write_file(folder + "tx.001.OUT.DAT", "report 1\n");
    write_file(folder + "Errors.txt", "none\n");
    write_file(folder + "tx.post.res",
               "Result \"D\" \"" + folder + "tx.post.res\" 1 Vector\nx \"" + folder + "tx.post.res\"\n");
    korvo::collect_job_outputs(names, folder);

    EXPECT_EQ(read_file(dir / "FEM/tx.INP"), "trial input\n");
    EXPECT_EQ(read_file(dir / "FEM/tx.7.TXT"), "earlier run\nthis run\n");
    EXPECT_EQ(read_file(dir / "FEM/tx.001.OUT.DAT"), "report 1\n");
    EXPECT_EQ(read_file(dir / "FEM/tx.005.OUT.DAT"), "earlier report 5\n"); // not rewritten by this run
    EXPECT_EQ(read_file(dir / "FEM/Errors.txt"), "none\n");
    const std::string post = dir / "FEM/tx.post.res";
    EXPECT_EQ(read_file(post), "Result \"D\" \"" + post + "\" 1 Vector\nx \"" + post + "\"\n");
    EXPECT_EQ(read_file(dir / "FEM/tx.MSH.INP"), "mesh\n");
    // Only the linked input stays behind for the folder's next candidate.
    EXPECT_EQ(files_below(folder).size(), 1u);

    korvo::remove_job_folders(names);
    EXPECT_FALSE(exists(dir / "FEM/.jobs"));
    EXPECT_TRUE(exists(dir / "FEM/tx.MSH.INP"));
}

} // namespace
