// One run per working folder: a second korvo run in a folder where one is
// working is refused at once and changes nothing there; a run that was
// killed leaves no lock behind, and several starts (child runs in copies of
// the folder) are not refused by their parent's lock.
#include "loop_fixture.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/file.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using korvo_test::korvo_run;
using korvo_test::LoopFolder;
using korvo_test::ProgramRun;
using korvo_test::read_file;
using korvo_test::TempDir;

std::string files(const LoopFolder& f) {
    return "--batch --exp " + f.exp() + " --fem " + f.fem() + " --ga " + f.ga();
}

// Every regular file below `dir` (the lock file aside) with its text.
std::map<std::string, std::string> folder_files(const std::string& dir) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().filename() != ".korvo.lock")
            found[fs::relative(entry.path(), dir).string()] = read_file(entry.path().string());
    return found;
}

// Holds the folder's lock as a running korvo does.
class HeldLock {
  public:
    explicit HeldLock(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CREAT, 0644)) {
        locked_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
        if (locked_) {
            const std::string id = "4242\n";
            locked_ = write(fd_, id.data(), id.size()) == static_cast<ssize_t>(id.size());
        }
    }
    ~HeldLock() {
        if (fd_ >= 0) close(fd_);
    }
    bool locked() const { return locked_; }

  private:
    int fd_;
    bool locked_ = false;
};

TEST(FolderLock, SecondRunIsRefusedAndChangesNothing) {
    TempDir scratch;
    LoopFolder folder(2, 4);
    ASSERT_EQ(korvo_run(files(folder) + " --seed 1 --no-identifiability", scratch).code, 0);
    const auto before = folder_files(folder.dir.path());
    ASSERT_TRUE(before.count("GA/p.statistics.txt"));

    HeldLock lock(folder.dir / ".korvo.lock");
    ASSERT_TRUE(lock.locked());
    for (const char* option : {"", " --continue", " --fresh", " --best", " --starts 2 --fresh"}) {
        SCOPED_TRACE(option);
        const ProgramRun run = korvo_run(files(folder) + " --seed 1 --no-identifiability" + option, scratch);
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_NE(run.err.find(folder.dir.path() + ": another korvo run (process 4242) is working in this "
                                                   "folder"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(folder_files(folder.dir.path()), before) << "no file of the folder changed";
    }
}

// Two runs started together: one works, the other is refused by the lock
// (not by the engine's files, which the first may not have written yet),
// and the statistics and best files are those of one run alone.
TEST(FolderLock, TwoRunsStartedTogetherLeaveTheFilesOfOne) {
    TempDir scratch;
    LoopFolder both(1, 4), alone(1, 4);
    const std::string command = std::string(KORVO_BIN) + " " + files(both) + " --seed 3 --no-identifiability";
    const std::string shell = "cd " + scratch.path() + " && export STAND_IN_SLEEP_SECONDS=1; (" + command +
                              " >a.out 2>a.err; echo $? >a.code) & (" + command +
                              " >b.out 2>b.err; echo $? >b.code) & wait";
    ASSERT_EQ(std::system(shell.c_str()), 0);
    const std::string codes = read_file(scratch / "a.code") + read_file(scratch / "b.code");
    ASSERT_TRUE(codes == "0\n1\n" || codes == "1\n0\n") << codes;
    const std::string refused = read_file(scratch / (codes == "0\n1\n" ? "b.err" : "a.err"));
    EXPECT_NE(refused.find(both.dir.path() + ": another korvo run"), std::string::npos) << refused;

    ASSERT_EQ(korvo_run(files(alone) + " --seed 3 --no-identifiability", scratch).code, 0);
    for (const char* file : {"GA/p.statistics.txt", "GA/p.best.txt", "GA/p.DORN"})
        EXPECT_EQ(read_file(both.dir / file), read_file(alone.dir / file)) << file;
}

// A run killed outright (no chance to clean up) leaves the lock file, but
// not the lock: --continue goes on at once. The engine and solver processes
// it started hold no lock either.
TEST(FolderLock, KilledRunLeavesNoLock) {
    TempDir scratch;
    LoopFolder folder(3, 4);
    const ProgramRun killed = korvo_run(files(folder) + " --seed 2 --no-identifiability --jobs 2", scratch,
                                        "STAND_IN_SLEEP_SECONDS=1 timeout -s KILL 2.5");
    EXPECT_EQ(killed.code, 137) << killed.err;
    EXPECT_TRUE(korvo_test::exists(folder.dir / ".korvo.lock"));
    const ProgramRun resumed =
        korvo_run(files(folder) + " --seed 2 --no-identifiability --jobs 2 --continue", scratch);
    EXPECT_EQ(resumed.err.find("another korvo run"), std::string::npos) << resumed.err;
    EXPECT_EQ(resumed.code, 0) << resumed.err;
}

// Several starts: the parent holds the folder's lock while its children
// work in starts/<k>/, each under its own.
TEST(FolderLock, SeveralStartsRunUnderTheParentsLock) {
    TempDir scratch;
    LoopFolder folder(2, 4);
    const ProgramRun run = korvo_run(files(folder) + " --starts 2 --seed 1 --no-identifiability", scratch);
    ASSERT_EQ(run.code, 0) << run.err << run.out;
    for (const char* start : {"starts/1/", "starts/2/"}) {
        EXPECT_EQ(read_file(folder.dir / (std::string(start) + "korvo.log")).find("another korvo run"),
                  std::string::npos)
            << start;
        EXPECT_TRUE(korvo_test::exists(folder.dir / (std::string(start) + "GA/p.best.txt"))) << start;
    }
}

} // namespace
