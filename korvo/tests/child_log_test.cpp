// The first error line of a child's log, as the coordinator quotes it.
#include "child_log.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace {

using korvo_test::TempDir;
using korvo_test::write_file;

// An empty quote stands for "no error found", so the cases check both which words are picked and
// that ordinary output yields none.
TEST(ChildLog, FirstErrorLineOfEachChildsOwnWords) {
    struct Case {
        const char* what;
        std::string log;
        const char* program;
        std::string quote;
    };
    // In the second case the error starts in mid-line, right after "t.MSH.INP", and the quote
    // joins it by " - " to the last line before "Exit.", passing over "Cannot open MSH file!".
    const Case cases[] = {
        {"engine reason on standard error", "dorn: /w/GA/p.GA: PopSize 0 is outside 2..100\n", "dorn",
         "dorn: /w/GA/p.GA: PopSize 0 is outside 2..100"},
        {"solver reading error with its reason before Exit.",
         "Reading data: \nError tolerance         : 0.10000%\n"
         "Reading mesh            : /w/FEM/t.MSH.INPError in MSH reading (1) :(\r\n"
         "Cannot open MSH file!\r\nCannot open mesh file /w/FEM/t.MSH.INP.\r\nExit.\r\n",
         "kestrin", "Error in MSH reading (1) :( - Cannot open mesh file /w/FEM/t.MSH.INP."},
        {"solver stage error without Exit.",
         "Increment 3\nError! Numerical instability.\nWriting results\nmore\nmore\nmore\n", "kestrin",
         "Error! Numerical instability."},
        {"a settings report is no error", "Error tolerance         : 0.10000%\nAll data read.\n", "kestrin",
         ""},
        {"empty log", "", "kestrin", ""},
    };
    TempDir dir;
    // The cases share one child.log, so write_file has to replace the previous text; the empty log
    // would otherwise still show an earlier error.
    for (const Case& c : cases) {
        write_file(dir / "child.log", c.log);
        EXPECT_EQ(korvo::first_error_line(dir / "child.log", c.program), c.quote) << c.what;
    }
    // A log that can't be found gives the same empty string as one without an error.
    EXPECT_EQ(korvo::first_error_line(dir / "missing.log", "dorn"), "");
    // The folder is passed with its trailing slash.
    EXPECT_EQ(korvo::engine_log_name("/w/GA/", "p"), "/w/GA/p.dorn.log");
    EXPECT_EQ(korvo::solver_log_name("/w/FEM/", "tx"), "/w/FEM/tx.kestrin.log");
}

} // namespace
