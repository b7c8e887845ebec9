// A full disk during an identification: a failed write leaves the previous
// state, the message names the file and says that no space is left, and
// --continue, once there is room, ends with the files of a run that never
// met a full disk. The working folder lies on a small tmpfs mounted for the
// test (root only); where mounting is not possible the test is skipped.
#include "loop_fixture.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using korvo_test::korvo_run;
using korvo_test::ProgramRun;
using korvo_test::read_file;
using korvo_test::TempDir;
using korvo_test::write_file;

// A tmpfs of a fixed size on a fresh folder, unmounted at the end.
class SmallDisk {
  public:
    explicit SmallDisk(const std::string& size) {
        mounted_ = geteuid() == 0 &&
                   mount("tmpfs", where_.path().c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount2(where_.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& path() const { return where_.path(); }

    // Fills the disk up to `free_bytes` with a file that release() removes.
    void fill(long long free_bytes) {
        struct statvfs info {};
        statvfs(path().c_str(), &info);
        const long long available = static_cast<long long>(info.f_bavail) * info.f_frsize;
        std::FILE* file = std::fopen((path() + "filler").c_str(), "wb");
        const std::string block(1024, 'x');
        for (long long left = available - free_bytes; file != nullptr && left > 0; left -= 1024)
            if (std::fwrite(block.data(), 1, block.size(), file) != block.size()) break;
        if (file != nullptr) std::fclose(file);
    }
    void release() { fs::remove(path() + "filler"); }

  private:
    TempDir where_;
    bool mounted_ = false;
};

// The loop fixture's working folder in `dir`, the programs linked (a copy
// would not fit the small disk).
void make_folder(const std::string& dir, int generations) {
    fs::create_directories(dir + "FEM");
    fs::create_directories(dir + "GA");
    write_file(dir + "t.exp.txt", korvo_test::measured_test());
    write_file(dir + "FEM/tx.INP", korvo_test::solver_input());
    write_file(dir + "GA/p.GA", korvo_test::ga_parameters(generations, 6));
    fs::create_symlink(STAND_IN_SOLVER_BIN, dir + "FEM/kestrin");
    fs::create_symlink(DORN_BIN, dir + "GA/dorn");
}

std::string files(const std::string& dir) {
    return "--batch --exp " + dir + "t.exp.txt --fem " + dir + "FEM/tx.INP --ga " + dir +
           "GA/p.GA --seed 4 --no-identifiability";
}

// The engine's files and the polished best record, as the comparison with
// an undisturbed run takes them.
std::map<std::string, std::string> results(const std::string& dir) {
    std::map<std::string, std::string> found;
    for (const char* name : {"GA/p.best.txt", "GA/p.statistics.txt", "GA/p.DORN", "GA/p.PHT"})
        found[name] = read_file(dir + name);
    return found;
}

// Every regular file of the folder but the logs, the status line, the lock
// and the trial input (rewritten for every candidate), which a refused or
// failed step may rewrite.
std::map<std::string, std::string> state_of(const std::string& dir) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(entry.path(), dir).string();
        if (!entry.is_regular_file() || entry.is_symlink() || name == "filler" || name == ".korvo.lock" ||
            name == "GA/p.ERR" || name == "FEM/tx.INP" || name.find(".log") != std::string::npos)
            continue;
        found[name] = read_file(entry.path().string());
    }
    return found;
}

bool says_no_space(const ProgramRun& run) {
    return run.err.find("No space left on device") != std::string::npos ||
           run.err.find("no space left on the file system") != std::string::npos;
}

// The disk fills before the identification: whatever step fails says so,
// and --continue with room again ends as an undisturbed run does.
TEST(FullDisk, RunOnAFullDiskEndsAsAnUndisturbedRunAfterContinue) {
    TempDir scratch;
    const std::string reference = scratch / "reference/";
    make_folder(reference, 3);
    ASSERT_EQ(korvo_run(files(reference), scratch).code, 0);

    for (const long long free_bytes : {64 * 1024LL, 16 * 1024LL, 8 * 1024LL, 0LL}) {
        SCOPED_TRACE(std::to_string(free_bytes) + " bytes free");
        SmallDisk disk("1m");
        if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (root only): not tested";
        const std::string dir = disk.path() + "w/";
        make_folder(dir, 3);
        disk.fill(free_bytes);
        const ProgramRun full = korvo_run(files(dir), scratch);
        if (full.code != 0) {
            EXPECT_TRUE(says_no_space(full)) << full.err;
            EXPECT_NE(full.err.find(dir), std::string::npos) << "names the file: " << full.err;
        }
        if (free_bytes == 0) {
            EXPECT_NE(full.code, 0) << "nothing can be written on a full disk";
        }
        disk.release();
        const ProgramRun resumed = korvo_run(files(dir) + " --continue", scratch);
        ASSERT_EQ(resumed.code, 0) << full.err << "\n--continue:\n" << resumed.err;
        EXPECT_EQ(results(dir), results(reference)) << full.out << full.err << "\n--continue:\n"
                                                    << resumed.out << resumed.err;
    }
}

// The disk fills between generations, leaving room for nothing, one page or
// a few (the objectives, not the solver's files): the refused step leaves
// every file of the folder as it was, and --continue then ends as an
// undisturbed run. (The engine's own writes on a full disk: the engine's
// tests.)
TEST(FullDisk, FullDiskBetweenGenerationsKeepsThePreviousState) {
    TempDir scratch;
    const std::string reference = scratch / "reference/";
    make_folder(reference, 1);
    ASSERT_EQ(korvo_run(files(reference) + " --no-polish", scratch).code, 0);
    write_file(reference + "GA/p.GA", korvo_test::ga_parameters(3, 6));
    ASSERT_EQ(korvo_run(files(reference) + " --continue", scratch).code, 0);

    for (const long long free_bytes : {0LL, 4096LL, 8192LL, 12288LL}) {
        SCOPED_TRACE(std::to_string(free_bytes) + " bytes free");
        SmallDisk disk("1m");
        if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (root only): not tested";
        const std::string dir = disk.path() + "w/";
        make_folder(dir, 1);
        ASSERT_EQ(korvo_run(files(dir) + " --no-polish", scratch).code, 0);
        write_file(dir + "GA/p.GA", korvo_test::ga_parameters(3, 6));
        const auto before = state_of(dir);
        disk.fill(free_bytes);
        const ProgramRun full = korvo_run(files(dir) + " --continue", scratch);
        ASSERT_NE(full.code, 0) << "the disk had room for the whole run";
        EXPECT_TRUE(says_no_space(full)) << full.err;
        EXPECT_NE(full.err.find(dir), std::string::npos) << "names the file: " << full.err;
        auto after = state_of(dir);
        // The candidates' objectives are written again by every evaluation;
        // the mark of an ended identification goes as soon as it goes on.
        auto expected = before;
        for (const char* name : {"GA/p.DAT", "GA/p.ended"}) {
            after.erase(name);
            expected.erase(name);
        }
        EXPECT_EQ(after, expected) << full.err;
        disk.release();
        const ProgramRun resumed = korvo_run(files(dir) + " --continue", scratch);
        ASSERT_EQ(resumed.code, 0) << resumed.err;
        EXPECT_EQ(results(dir), results(reference));
    }
}

} // namespace
