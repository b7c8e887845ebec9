// The engine on a full disk: a run that cannot write its outputs leaves every
// file but the status line as the run before left them, says which file and
// why (the system's "No space left on device"), and the same run repeated
// with room again writes what it would have written. The files lie on a
// small tmpfs mounted for the test (root only); where mounting is not
// possible the test is skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using dorn_test::GaSettings;
using dorn_test::ReadLines;
using dorn_test::ReadText;
using dorn_test::RunDorn;
using dorn_test::Snapshot;
using dorn_test::TempDir;
using dorn_test::WriteText;

// Objectives for the candidate list of the last run: 0.5, 0.6, ...
void AnswerCandidates(const std::string& problem) {
    const auto lines = ReadLines(problem + ".PHT");
    const int count = std::stoi(lines.at(0).substr(10));
    std::string answers;
    for (int k = 0; k < count; ++k) answers += "  " + std::to_string(5 + k % 5) + ".00000000000000E-001\n";
    WriteText(problem + ".DAT", answers);
}

// A first run and one scored generation, leaving the objectives of the
// second generation's candidates: the inputs of the next "next" run.
void TwoGenerations(const std::string& problem) {
    GaSettings g;
    g.variables = 12; // an environment file of several pages
    g.pop_size = 40;
    WriteText(problem + ".GA", dorn_test::ParameterFileText(g));
    RunDorn({problem, "first", "--seed", "5"});
    AnswerCandidates(problem);
    RunDorn({problem, "next", "--seed", "5"});
    AnswerCandidates(problem);
}

class SmallDisk {
  public:
    SmallDisk() {
        mounted_ = geteuid() == 0 && mount("tmpfs", where_.path().c_str(), "tmpfs", 0, "size=1m") == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount2(where_.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    fs::path path() const { return where_.path(); }
    void fill(long long free_bytes) {
        struct statvfs info {};
        statvfs(path().c_str(), &info);
        long long left = static_cast<long long>(info.f_bavail) * info.f_frsize - free_bytes;
        std::FILE* file = std::fopen((path() / "filler").c_str(), "wb");
        const std::string block(1024, 'x');
        for (; file != nullptr && left > 0; left -= 1024)
            if (std::fwrite(block.data(), 1, block.size(), file) != block.size()) break;
        if (file != nullptr) std::fclose(file);
    }
    void release() { fs::remove(path() / "filler"); }

  private:
    TempDir where_;
    bool mounted_ = false;
};

TEST(FullDisk, FailedRunKeepsThePreviousFilesAndNamesTheReason) {
    TempDir roomy;
    const std::string reference = roomy.problem();
    TwoGenerations(reference);
    RunDorn({reference, "next", "--seed", "5"});
    ASSERT_EQ(ReadText(reference + ".ERR"), "Program: OK\n");

    int failed = 0;
    // No room at all, and room for some of the outputs but not all.
    for (const long long free_bytes : {0LL, 4096LL, 8192LL, 12288LL, 16384LL}) {
        SCOPED_TRACE(std::to_string(free_bytes) + " bytes free");
        SmallDisk disk;
        if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (root only): not tested";
        const std::string problem = (disk.path() / "t").string();
        TwoGenerations(problem);
        auto before = Snapshot(disk.path());
        disk.fill(free_bytes);
        const auto run = RunDorn({problem, "next", "--seed", "5"});
        const std::string status = ReadText(problem + ".ERR");
        if (status != "Program: OK\n") {
            ++failed;
            auto after = Snapshot(disk.path());
            after.erase("t.ERR");
            after.erase("filler");
            before.erase("t.ERR");
            EXPECT_EQ(after, before) << status << run.err;
            // The reason reaches standard error whenever the status line
            // could be written.
            if (!status.empty()) {
                EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << status << run.err;
                EXPECT_NE(run.err.find(problem + "."), std::string::npos) << run.err;
            }
        }
        disk.release();
        RunDorn({problem, "next", "--seed", "5"});
        ASSERT_EQ(ReadText(problem + ".ERR"), "Program: OK\n");
        for (const char* suffix : {".PHT", ".DORN", ".statistics.txt", ".best.txt"})
            EXPECT_EQ(ReadText(problem + suffix), ReadText(reference + suffix)) << suffix;
    }
    EXPECT_GE(failed, 3) << "the disk was never full enough to stop a run";
}

} // namespace
