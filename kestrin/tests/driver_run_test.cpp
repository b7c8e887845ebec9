// The kestrin program run on small files in a scratch folder: usage, the
// choice of one or two stages, the console report of the settings with its
// two corrections, removal of old reports, each reader's rejection with its
// exit code, and the second-stage files.
#include "io_test_support.h"

#include <string>

namespace kestrin {
namespace {

using test::read_text;
using test::run_kestrin;
using test::shell_code;

// Runs the built program through the shell on a small one-element model named t and checks its
// exit code, its console text and the files it leaves. SetUp lays down a main input, a mesh and a
// bitmap that run cleanly; a test then spoils or adds one thing, calls run_kestrin and looks for
// exact pieces of the output. The files are the only state the steps share, so edits have to
// precede the run they are meant for, and a test that runs the program twice also finds what the
// first run left behind.
class DriverRun : public test::ScratchFolder {
  protected:
    // The specimen: main input, one Q8 over material 1, an 8 x 16 map of material 1.
    // Without a consolidation stress the specimen is in equilibrium under its
    // own weight alone, so every stage converges at once.
    void SetUp() override {
        test::ScratchFolder::SetUp();
        use_main_input("sample.INP");
        copy_fixture("sample.MSH.INP", "t.MSH.INP");
        // The width has to be a multiple of 8, or the run ends at the bitmap with code -2; 8 is
        // the smallest that passes.
        test::bitmap_bytes(8, 16, 1).write(path("t.BMP"));
    }
    // Overwrites t.INP with a fresh copy, so edits made earlier by replace_in are lost. Tests rely
    // on this to undo one case before the next. Each fixture passed here must contain the text
    // "-100 0 1", whose first number is the consolidation stress that becomes 0.
    void use_main_input(const std::string& fixture_name) {
        copy_fixture(fixture_name, "t.INP");
        replace_in("t.INP", "-100 0 1", "0 0 1");
    }
    // Changes only the first occurrence of `from`, so the piece has to be long enough that its
    // first match is the intended one.
    void replace_in(const std::string& name, const std::string& from, const std::string& to) {
        std::string text = read_text(path(name));
        const std::size_t at = text.find(from);
        // A failed ASSERT returns from this helper only: the test is marked as failed but goes on
        // with the file unchanged.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        test::write_text(path(name), text);
    }
    static bool has(const std::string& text, const std::string& piece) {
        return text.find(piece) != std::string::npos;
    }
    // The console text from `first` up to (not including) `last`.
    static std::string between(const std::string& text, const std::string& first, const std::string& last) {
        const std::size_t a = text.find(first);
        // The search for `last` starts where `first` was found, so an earlier occurrence of `last`
        // does not count. The returned piece begins with `first` itself, which is why the expected
        // texts repeat it.
        const std::size_t b = text.find(last, a == std::string::npos ? 0 : a);
        // A missing marker gives a text that no report contains, so a comparison with an expected
        // report fails visibly.
        if (a == std::string::npos || b == std::string::npos) return "<missing>";
        return text.substr(a, b - a);
    }
};

TEST_F(DriverRun, NoArgumentPrintsUsageAndTouchesNothing) {
    const auto r = run_kestrin(dir_, "");
    EXPECT_EQ(r.exit_code, 2); // a call without an input is an error of the caller
    EXPECT_TRUE(has(
        r.output, "Syntax : program.exe input_file [K0]\nK0 : reads stress state calculated previously.\n"));
    int entries = 0;
    // Anything the program created before noticing the missing argument would raise this count
    // above the files SetUp wrote.
    for (const auto& entry : test::fs::directory_iterator(dir_)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 3); // the three input files only
}

TEST_F(DriverRun, HelpVersionAndUnknownOptionsAreAnsweredWithoutReadingAFile) {
    // A file named as the help option would be read if the option were taken for a base name.
    copy_fixture("sample.INP", "--help.INP");
    struct option_case {
        const char* arguments;
        int exit_code;
        const char* expected;
    };
    // Each element names its type so that the braced list can be deduced as an initializer_list.
    // The "t -h" and "t --leen" cases put the option after a usable base name: the option must
    // still win over running t.
    for (const option_case& c :
         {option_case{"--help", 0, "Syntax : program.exe input_file [K0]\n"},
          option_case{"t -h", 0, "--version :"}, option_case{"--version", 0, "kestrin "},
          option_case{"t --leen", 2, "kestrin: unknown option \"--leen\""}}) {
        const auto r = run_kestrin(dir_, c.arguments);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.arguments << "\n" << r.output;
        EXPECT_TRUE(has(r.output, c.expected)) << c.arguments << "\n" << r.output;
        // A run prints this line near its start, so its absence shows that no calculation was
        // begun.
        EXPECT_FALSE(has(r.output, "Input data file")) << c.arguments << "\n" << r.output;
    }
    const auto version = run_kestrin(dir_, "--version");
    // The first line feed must also be the last character. Empty output would pass here, since
    // both sides become npos, but the check for "commit" below then fails.
    EXPECT_EQ(version.output.find('\n'), version.output.size() - 1) << version.output; // one line
    EXPECT_TRUE(has(version.output, "commit")) << version.output; // "commit X" or "unknown commit"
}

// The second argument's text does not matter: "whatever" selects two stages just as K0 does. A
// third argument brings back the single stage, even with K0 present.
TEST_F(DriverRun, ArgumentCountChoosesTheStages) {
    struct stage_case {
        const char* arguments;
        const char* geostatic;
        const char* process;
    };
    for (const stage_case& c :
         {stage_case{"t", "NO \n\n", "\nOne-stage calculation process.\n"},
          stage_case{"t K0", "YES \n\n", "\nTwo-stage calculation process.\nFirst stage.\n"},
          stage_case{"t whatever", "YES \n\n", "\nTwo-stage calculation process.\nFirst stage.\n"},
          stage_case{"t K0 extra", "NO \n\n", "\nOne-stage calculation process.\n"}}) {
        const auto r = run_kestrin(dir_, c.arguments);
        // The two-stage cases have no load or displacement file; that gives warnings but keeps the
        // exit code 0.
        EXPECT_EQ(r.exit_code, 0) << c.arguments << "\n" << r.output;
        EXPECT_TRUE(has(r.output,
                        std::string("\nInput data file : t \n\nGeostatic stress calculated: ") + c.geostatic))
            << r.output;
        EXPECT_TRUE(has(r.output, c.process)) << r.output;
    }
}

TEST_F(DriverRun, ReportsSettingsWithTheSSmaxCorrection) {
    const auto r = run_kestrin(dir_, "t");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // The whole block is compared, so order, spacing and units count too. The fixture asks for 3
    // substeps, which is below 10, hence the warning and the reported 10. Fractions are shown as
    // percentages (0.001 as 0.10000%), and the load step 0.1 as 10 increments.
    EXPECT_EQ(between(r.output, "Reading data:", "Reading bmp"), "Reading data: \n"
                                                                 "Reading main input data : t.INP\n"
                                                                 "Material set(s)         : 2\n"
                                                                 "Material identification : 1\n"
                                                                 "Load increments         : 10\n"
                                                                 "Reduction factor        : 1.00\n"
                                                                 "Violation criterion     : 5.00%\n"
                                                                 "Criterion limit         : 1.000000E-003\n"
                                                                 "Substeps tolerance      : 0.10000%\n"
                                                                 "Warning! SSmax cannot be less then 10.\n"
                                                                 "Setting SSmax = 10.\n"
                                                                 "Max substeps            : 10\n"
                                                                 "Error tolerance         : 0.10000%\n"
                                                                 "Max iteration           : 100\n"
                                                                 "Collapse error          : 50.00000%\n"
                                                                 "Overrelaxation          : 1.500%\n"
                                                                 "Iteration procedure     : Newton-Raphson\n"
                                                                 "Tangent Dep use         : YES\n"
                                                                 "Automatic step size     : YES (4)\n"
                                                                 "\n");
    // The 16 unknowns are two per node for 8 nodes. The consolidation stress is 0 because
    // use_main_input replaced the fixture's -100.
    EXPECT_EQ(between(r.output, "Reading bmp", "All data read."), "Reading bmp             : t.BMP (0)\n"
                                                                  "Width of BMP data       : 8\n"
                                                                  "Height of BMP data      : 16\n"
                                                                  "\n"
                                                                  "Reading mesh            : t.MSH.INP(0)\n"
                                                                  "Nodes                   : 8\n"
                                                                  "Nodes to monitor        : 2\n"
                                                                  "Unknowns created        : 16\n"
                                                                  "Elements                : 1\n"
                                                                  "Boundary conditions     : 3\n"
                                                                  "Consolidation stress    : 0\n"
                                                                  "\n");
}

TEST_F(DriverRun, ViscoplasticProcedureSwitchesTheTangentMatrixOff) {
    // Selects the viscoplastic procedure but leaves the tangent matrix requested, so that the
    // program has something to switch off and warn about.
    replace_in("t.INP", "0.5 1 0 0", "0.5 1 1 0");
    // Automatic stepping goes from 4 to 0, which the report shows as a plain NO without a number.
    replace_in("t.INP", "0.1 1.0 4 1.0", "0.1 1.0 0 1.0");
    // 12 lies above the minimum of 10 and must be reported unchanged, the counterpart of the
    // corrected 3 in the previous test.
    replace_in("t.INP", "0.001 3 0.001", "0.001 12 0.001");
    const auto r = run_kestrin(dir_, "t");
    EXPECT_EQ(between(r.output, "Max substeps", "Reading bmp"),
              "Max substeps            : 12\n"
              "Error tolerance         : 0.10000%\n"
              "Max iteration           : 100\n"
              "Collapse error          : 50.00000%\n"
              "Overrelaxation          : 1.500%\n"
              "Iteration procedure     : Viscoplastic\n"
              "Warning! In viscoplastic algorithm DEP cannot be used.\n"
              "Setting DEPuse = 0.\n"
              "Tangent Dep use         : NO\n"
              "Automatic step size     : NO\n"
              "\n");
}

TEST_F(DriverRun, WindowsMainInputReportsLikeItsUnixTwin) {
    const auto unix_run = run_kestrin(dir_, "t");
    // Only the main input changes between the two runs, and it gets the same stress replacement,
    // so a difference in the report can come only from how this file is read.
    use_main_input("sample_windows.INP");
    const auto windows_run = run_kestrin(dir_, "t");
    EXPECT_EQ(windows_run.exit_code, unix_run.exit_code);
    EXPECT_EQ(between(windows_run.output, "Reading data:", "All data read."),
              between(unix_run.output, "Reading data:", "All data read."));
}

TEST_F(DriverRun, RemovesOnlyContiguousOldReports) {
    // Number 005 is left out on purpose: removal counts up from 001 and stops at the first gap, so
    // 006 has to survive.
    for (const char* n : {"001", "002", "003", "004", "006"})
        test::write_text(path(std::string("t.") + n + ".OUT.DAT"), "old\n");
    // A complete run writes numbered reports of its own, and a new t.001.OUT.DAT would hide
    // whether the old one was removed.
    test::fs::remove(path("t.INP")); // stop right after the removal
    const auto r = run_kestrin(dir_, "t");
    EXPECT_TRUE(has(r.output, "Removing old files... OK\n\n")) << r.output;
    for (const char* n : {"001", "002", "003", "004"})
        EXPECT_FALSE(test::fs::exists(path(std::string("t.") + n + ".OUT.DAT"))) << n;
    EXPECT_EQ(read_text(path("t.006.OUT.DAT")), "old\n");
}

TEST_F(DriverRun, MainInputRejectionsExitWithMinusOne) {
    struct inp_case {
        const char* from;
        const char* to;
        const char* console;
    };
    // Each case breaks one value of an otherwise good input. The last one names material set 3
    // although the input holds two sets: the message quotes the number written at the start of the
    // material line, not its position.
    for (const inp_case& c :
         {inp_case{"FT09", "FT10",
                   "Error in INP reading (0) :(\nt.INP: the first word must be FT09.\nExit.\n"},
          inp_case{"0.1 1.0 4", "0.0 1.0 4",
                   "Error in INP reading (0) :(\nt.INP: load step dLoad 0 must be above 0.\nExit.\n"},
          inp_case{"\n3 2.0 30 0.3", "\n3 2.0 30 0.5",
                   "Error in INP reading (0) :(\nt.INP: material set 3: Poisson's ratio 0.5 outside (-1, "
                   "0.5).\nExit.\n"}}) {
        // Starts again from the good input; otherwise the wrong first word of the first case would
        // still be there and hide the later faults.
        use_main_input("sample.INP");
        replace_in("t.INP", c.from, c.to);
        const auto r = run_kestrin(dir_, "t");
        // The shell passes on only the low eight bits of an exit code, so -1 arrives as 255;
        // shell_code makes the expected value comparable.
        EXPECT_EQ(r.exit_code, shell_code(-1)) << r.output;
        EXPECT_TRUE(has(r.output, std::string("Reading main input data : t.INP\n") + c.console)) << r.output;
        // The main input is read before the bitmap, so its rejection must leave no bitmap control
        // file.
        EXPECT_FALSE(test::fs::exists(path("BMPctrl.txt")));
    }
}

TEST_F(DriverRun, SetCountBelowOneIsRejectedWithItsValue) {
    std::string text = read_text(path("t.INP"));
    // The added 1 steps over the line feed, so the line before the materials keeps its end.
    const std::size_t first = text.find("\n3 2.0 30") + 1;
    text.erase(first, text.find("Load stepping") - first); // no material line for a count below 1
    // Replaces the three characters "2 1" and keeps the line feed. The number in parentheses in
    // the message is then the rejected count itself, -2.
    text.replace(text.find("2 1\n"), 3, "-2 1");
    test::write_text(path("t.INP"), text);
    const auto r = run_kestrin(dir_, "t");
    EXPECT_EQ(r.exit_code, shell_code(-1));
    EXPECT_TRUE(has(r.output,
                    "Error in INP reading (-2) :(\nt.INP: the number of material sets must be at least "
                    "1.\nExit.\n"))
        << r.output;
}

TEST_F(DriverRun, BitmapRejectionExitsWithMinusTwo) {
    test::bitmap_bytes(10, 16, 1).write(path("t.BMP"));
    const auto r = run_kestrin(dir_, "t");
    EXPECT_EQ(r.exit_code, shell_code(-2));
    EXPECT_TRUE(has(r.output, "Reading bmp             : t.BMP Error in BMP reading (4) :(\n"
                              "t.BMP: width 10 pixels is not a multiple of 8.\nExit.\n"))
        << r.output;
    // Unlike a rejected main input, a rejected bitmap leaves this file behind: it is created
    // before the width is refused.
    EXPECT_TRUE(test::fs::exists(path("BMPctrl.txt")));
}

TEST_F(DriverRun, MeshRejectionsExitWithMinusThree) {
    // Thirteen nodes exceed the reader's limit. The file needs no elements or constraints, because
    // the node count alone ends the reading.
    std::string thirteen = "13\n";
    for (int i = 0; i < 13; ++i) thirteen += "0.01 0.01\n";
    test::write_text(path("t.MSH.INP"), thirteen);
    auto r = run_kestrin(dir_, "t");
    EXPECT_EQ(r.exit_code, shell_code(-3));
    EXPECT_TRUE(
        has(r.output, "Reading mesh            : t.MSH.INPError in MSH reading (2) :(\nToo many nodes!\n"))
        << r.output;
    EXPECT_TRUE(has(r.output, "Exit.\n"));

    // Restores the good mesh, so that the element line is the only fault of the second run.
    copy_fixture("sample.MSH.INP", "t.MSH.INP");
    // The first number of an element line is its node count; 5 with five node numbers is well
    // formed but matches no element type.
    replace_in("t.MSH.INP", "8 0 1 2 3 4 5 6 7", "5 0 1 2 3 4");
    r = run_kestrin(dir_, "t");
    EXPECT_EQ(r.exit_code, shell_code(-3));
    EXPECT_TRUE(has(r.output, "Error in MSH reading (5) :(\nUnknown element type!\n")) << r.output;
    // The results file must not be started until the mesh has been accepted.
    EXPECT_FALSE(test::fs::exists(path("t.post.res")));
}

TEST_F(DriverRun, MissingSecondStageFilesWarnAndTheStageRuns) {
    // SetUp writes neither second-stage file, so both are missing here. A missing file is only
    // warned about, and its "OK" line still follows; a file with faulty content ends the run with
    // -4, as the next test shows.
    const auto r = run_kestrin(dir_, "t K0");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Second stage.\nWarning! Cannot open t.LOAD.INP: the second stage runs without "
                              "external loads.\n\nExternal loads read           : OK\n"
                              "Warning! Cannot open t.DISP.INP: the second stage runs without prescribed "
                              "displacements.\nPrescribed displacements read : OK\n"))
        << r.output;
}

TEST_F(DriverRun, SecondStageFilesAreCheckedBeforeAnyResultIsWritten) {
    // This load file is valid, so the first run gets past it and fails on the displacements.
    test::write_text(path("t.LOAD.INP"), "1\n4 0.0 -1.0\n");
    std::string disp = "8\n";
    // Every node number exists, and 20.0 leaves the radial direction free, so each line adds one
    // vertical constraint. Their number is the only fault: 3 + 8 = 11.
    for (int i = 0; i < 8; ++i) disp += std::to_string(i) + " 20.0 -0.001\n";
    test::write_text(path("t.DISP.INP"), disp); // 3 mesh constraints + 8 > 10
    auto r = run_kestrin(dir_, "t K0");
    EXPECT_EQ(r.exit_code, shell_code(-4));
    EXPECT_TRUE(has(r.output, "Error in DISP reading (3) :(\n")) << r.output;
    EXPECT_FALSE(test::fs::exists(path("t.post.res")));

    // The faulty displacement file is still in place, yet the load error must be the one reported,
    // because the loads are read first. Node 8 is the first number past the end of the mesh.
    test::write_text(path("t.LOAD.INP"), "1\n8 0.0 -1.0\n"); // the mesh has nodes 0..7
    r = run_kestrin(dir_, "t K0");
    EXPECT_EQ(r.exit_code, shell_code(-4));
    EXPECT_TRUE(
        has(r.output, "Error in LOAD reading (2) :(\nt.LOAD.INP: line 2: node 8 outside the mesh (0..7).\n"))
        << r.output;
}

TEST_F(DriverRun, TwoStageRunWritesItsFiles) {
    // Small enough to stay elastic: the stage converges at once.
    test::write_text(path("t.LOAD.INP"), "1\n4 0.0 -0.01\n");
    // Prescribes only the vertical displacement of node 4; the 20.0 leaves its radial direction
    // free.
    test::write_text(path("t.DISP.INP"), "1\n4 20.0 -1.0e-6\n");
    const auto r = run_kestrin(dir_, "t K0");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // The two lines must be adjacent. If the displacement file could not be opened, a warning
    // would stand between them, as in the test with missing files.
    EXPECT_TRUE(has(r.output, "\nExternal loads read           : OK\nPrescribed displacements read : OK\n"));
    // rfind with start position 0 can match only at the beginning, so this checks how the file
    // starts without searching the rest of it.
    EXPECT_EQ(read_text(path("t.post.res")).rfind("GiD Post Results File 1.0\n", 0), 0u);
    EXPECT_EQ(test::lines_of(read_text(path("t.SIG.TXT"))).size(), 9u);
    EXPECT_EQ(read_text(path("t.triax.txt")).rfind("               dz         sig_r[1]", 0), 0u);
}

TEST_F(DriverRun, BaseNameTooLongIsRefusedBeforeReading) {
    const std::string base(1100, 'b');
    const auto r = run_kestrin(dir_, base);
    EXPECT_EQ(r.exit_code, shell_code(-5));
    EXPECT_TRUE(has(r.output, "too long")) << r.output;
    // The refusal has to come before the settings report begins, not from a failed attempt to open
    // the main input.
    EXPECT_FALSE(has(r.output, "Reading data"));
}

} // namespace
} // namespace kestrin
