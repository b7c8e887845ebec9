// The real dorn binary on files in a scratch folder: command line, status
// line, which files each outcome writes and which it leaves untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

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

// Each test gets its own fixture object and so its own scratch folder. The problem path is a
// prefix to which the helpers add a suffix, and its default name "t" is why snapshots are indexed
// with keys such as "t.ERR".
class RunProtocol : public testing::Test {
  public:
    TempDir dir;
    // Must stay declared after dir: members are initialised in declaration order, and this
    // initialiser already calls dir.problem().
    std::string problem = dir.problem();
    // Reads problem at each call, so a test that assigns a new path to problem redirects file(),
    // status(), WriteParameters() and AnswerCandidates() to that place together.
    fs::path file(const char* suffix) const { return problem + suffix; }
    std::string status() const { return ReadText(file(".ERR")); }
    void WriteParameters(const GaSettings& g = GaSettings{}) {
        WriteText(file(".GA"), dorn_test::ParameterFileText(g));
    }
    // Objectives for the candidate list of the last run: 0.5, 0.6, ...
    void AnswerCandidates() {
        // The list opens with "Phenotypes N". substr(10) drops the ten letters of the word and
        // stoi skips the blank, so "Phenotypes 12" gives 12. at(0) and stoi throw if a run left no
        // such line, which fails the test instead of answering for zero candidates.
        const auto lines = ReadLines(file(".PHT"));
        const int count = std::stoi(lines.at(0).substr(10));
        std::string answers;
        // The digit 5 + k % 5 cycles through 5 to 9, so the answers repeat 0.5, 0.6, 0.7, 0.8,
        // 0.9. With five or more candidates the maximum is 0.9, the figure other tests look for in
        // the reports.
        for (int k = 0; k < count; ++k)
            answers += "  " + std::to_string(5 + k % 5) + ".00000000000000E-001\n";
        WriteText(file(".DAT"), answers);
    }
};

TEST_F(RunProtocol, UsageWithFewerThanTwoArgumentsTouchesNoFile) {
    WriteParameters();
    // No argument at all, then the problem name alone. The parameter file exists in both cases, so
    // a run that started anyway would have something to work on and would show up in the snapshot.
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{problem}}) {
        const auto before = Snapshot(dir.path());
        const auto run = RunDorn(args);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_NE(run.out.find("Syntax : Dorn problem_name first/next\n"), std::string::npos) << run.out;
        EXPECT_EQ(Snapshot(dir.path()), before);
    }
}

TEST_F(RunProtocol, HelpAndVersionAnswerAndTouchNoFile) {
    WriteParameters();
    const auto before = Snapshot(dir.path());
    const auto help = RunDorn({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("Syntax : Dorn problem_name first/next\n"), std::string::npos) << help.out;
    const auto version = RunDorn({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test.
    EXPECT_EQ(version.out.rfind("dorn ", 0), 0u) << version.out;
    EXPECT_NE(version.out.find("commit"), std::string::npos) << version.out; // "commit X" or "unknown commit"
    EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST_F(RunProtocol, FirstRunWritesEveryOutputAndOkLast) {
    GaSettings g;
    g.pop_size = 12;
    WriteParameters(g);
    const auto run = RunDorn({problem, "first"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(status(), "Program: OK\n");
    const auto statistics = ReadLines(file(".statistics.txt"));
    ASSERT_EQ(statistics.size(), 2u);
    EXPECT_EQ(
        statistics[0],
        "  Itr          Max          Avg          Min            Var          Dif  Cros   Mut    Phenots");
    // The two literals join into one line. Its figures are zero because a first run has no
    // objectives to report yet; they arrive with the next run.
    EXPECT_EQ(statistics[1],
              "    1      0.00000      0.00000      0.00000        0.00000      0.00000     0     0"
              "    0.00000    0.00000    0.00000");
    const auto environment = ReadLines(file(".DORN"));
    EXPECT_EQ(environment.at(0), "IterGA 1");
    EXPECT_EQ(environment.at(1), "ActualPopSize 12");
    EXPECT_EQ(ReadText(file(".PHT")).substr(0, 11), "Phenotypes ");
    // A best record needs a scored generation, and nothing has been scored yet. The two checks
    // after it make sure that the temporaries of a successful run do not stay behind.
    EXPECT_FALSE(fs::exists(file(".best.txt")));
    EXPECT_FALSE(fs::exists(file(".PHT.tmp")));
    EXPECT_FALSE(fs::exists(file(".DORN.tmp")));
}

// The solver's material line holds up to 30 values (the 18, its optional
// laws and the compression cap): a parameter file of 27 or 30 variables runs
// a first and a next generation, every candidate with all its phenotypes
// inside their bounds, and the best record holds them all.
TEST_F(RunProtocol, TwentySevenAndThirtyVariablesRunFirstAndNext) {
    struct Case {
        // 27 x 9 = 243 and 30 x 8 = 240 genes, so both cases stay under the limit while the number
        // of variables is high.
        int variables, bits; // within the 255 genes of a chromosome
    };
    // Both cases share one folder, so the second "first" run starts among the files of the
    // 27-variable case. The best file is therefore checked through its last line and with a
    // minimum length, not an exact one.
    for (const Case c : {Case{27, 9}, Case{30, 8}}) {
        SCOPED_TRACE(c.variables);
        GaSettings g;
        g.variables = c.variables;
        g.bits = c.bits;
        g.pop_size = 12;
        WriteParameters(g);
        ASSERT_EQ(RunDorn({problem, "first"}).exit_code, 0);
        ASSERT_EQ(status(), "Program: OK\n");
        AnswerCandidates();
        ASSERT_EQ(RunDorn({problem, "next"}).exit_code, 0);
        ASSERT_EQ(status(), "Program: OK\n");
        const auto candidates = ReadLines(file(".PHT"));
        ASSERT_GT(candidates.size(), 1u);
        for (std::size_t k = 1; k < candidates.size(); ++k) {
            std::istringstream fields(candidates[k]);
            int count = 0;
            // The count rises only after a number has been read, so it ends as the number of
            // readable fields. A field that is not a number stops the loop early and shows up as a
            // wrong count.
            for (double v; fields >> v; ++count) {
                EXPECT_GE(v, g.min);
                EXPECT_LE(v, g.max);
            }
            EXPECT_EQ(count, c.variables) << candidates[k];
        }
        const auto best = ReadLines(file(".best.txt"));
        ASSERT_GE(best.size(), 2u);
        std::istringstream record(best.back());
        int fields = 0;
        for (double v; record >> v;) ++fields;
        EXPECT_EQ(fields, 2 + c.variables) << best.back(); // generation, objective, phenotypes
    }
}

TEST_F(RunProtocol, MissingParameterFileWritesOnlyTheErrorLine) {
    const auto run = RunDorn({problem, "first"});
    // The exit code is 0 for a failed run too; a caller learns the outcome from the status line.
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(status(), "GetGlobalParams: ERROR\n");
    EXPECT_EQ(Snapshot(dir.path()).size(), 1u);
}

TEST_F(RunProtocol, OutOfRangeParametersAreRefusedBeforeAnyOutput) {
    struct Case {
        const char* what;
        // Lambdas without captures convert to plain function pointers. Each one changes a fresh
        // default GaSettings, so no fault carries over from the case before.
        void (*change)(GaSettings&);
    } cases[] = {
        {"NVariabs 31", [](GaSettings& g) { g.variables = 31; }},
        {"PopSize 101", [](GaSettings& g) { g.pop_size = 101; }},
        {"Bits 0", [](GaSettings& g) { g.bits = 0; }},
        {"256 bits", [](GaSettings& g) { g.variables = 16, g.bits = 16; }},
        {"NXPoints 6", [](GaSettings& g) { g.nx_points = 6; }},
        {"TelomerLength 255", [](GaSettings& g) { g.telomer_length = 255; }},
        {"Selection 5", [](GaSettings& g) { g.selection = 5; }},
        {"Strategy 5", [](GaSettings& g) { g.strategy = 5; }},
    };
    for (const Case& c : cases) {
        GaSettings g;
        c.change(g);
        WriteParameters(g);
        // No environment file exists here, yet "next" must report GetGlobalParams and not
        // ReadEnvironment: the parameters are checked before the environment is read.
        for (const char* mode : {"first", "next"}) {
            RunDorn({problem, mode});
            EXPECT_EQ(status(), "GetGlobalParams: ERROR\n") << c.what << ", " << mode;
            EXPECT_EQ(Snapshot(dir.path()).size(), 2u) << c.what; // the parameter and status files
        }
    }
}

TEST_F(RunProtocol, ErrorsNameTheFileAndTheFaultOnStandardError) {
    struct Case {
        const char* what;
        const char* mode;
        // Takes the fixture so that a case can use its helpers on the current problem path. It
        // runs after problem has been pointed at the case's own folder.
        void (*prepare)(RunProtocol&);
        const char* status;
        const char* suffix;
        const char* fault;
    } cases[] = {
        {"no parameter file", "first", [](RunProtocol&) {}, "GetGlobalParams: ERROR\n", ".GA", "cannot open"},
        {"PopSize 101", "first",
         [](RunProtocol& t) {
             GaSettings g;
             g.pop_size = 101;
             t.WriteParameters(g);
         },
         "GetGlobalParams: ERROR\n", ".GA", "PopSize 101"},
        {"damaged environment", "next",
         [](RunProtocol& t) {
             t.WriteParameters();
             RunDorn({t.problem, "first"});
             std::string text = ReadText(t.file(".DORN"));
             // "ActualPopSize 10" is 16 characters long, the length replaced here. If the default
             // pop_size in GaSettings changes, the text is not found and replace throws, so the
             // two must change together.
             text.replace(text.find("ActualPopSize 10"), 16, "ActualPopSize 200");
             WriteText(t.file(".DORN"), text);
             // With the objectives supplied, the altered population size is the one thing wrong
             // with this next run.
             t.AnswerCandidates();
         },
         "ReadEnvironment: ERROR\n", ".DORN", "ActualPopSize 200"},
    };
    for (const Case& c : cases) {
        TempDir scratch;
        // Redirects the fixture's helpers to a folder that lives for one iteration. After the loop
        // problem names a folder that is gone, so code added below must set it again first.
        problem = scratch.problem();
        c.prepare(*this);
        const auto run = RunDorn({problem, c.mode});
        EXPECT_EQ(status(), c.status) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_NE(run.err.find(problem + c.suffix), std::string::npos) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.fault), std::string::npos) << c.what << ": " << run.err;
    }
}

// The size keeps only its low eight bits: 300 - 256 = 44. The run is accepted although 101 is
// refused, so the limit applies to the wrapped value.
TEST_F(RunProtocol, PopSizeOf300IsStoredAs44) {
    GaSettings g;
    g.pop_size = 300;
    WriteParameters(g);
    RunDorn({problem, "first"});
    ASSERT_EQ(status(), "Program: OK\n");
    const auto environment = ReadLines(file(".DORN"));
    EXPECT_EQ(environment.at(1), "ActualPopSize 44");
}

TEST_F(RunProtocol, NextWithoutEnvironmentOrObjectivesKeepsEveryOutput) {
    WriteParameters();
    WriteText(file(".PHT"), "Phenotypes 0\n");
    RunDorn({problem, "next"});
    EXPECT_EQ(status(), "ReadEnvironment: ERROR\n");
    EXPECT_EQ(ReadText(file(".PHT")), "Phenotypes 0\n");
    EXPECT_FALSE(fs::exists(file(".DORN")));
    EXPECT_FALSE(fs::exists(file(".statistics.txt")));

    RunDorn({problem, "first"});
    ASSERT_EQ(status(), "Program: OK\n");
    const auto before = Snapshot(dir.path());
    RunDorn({problem, "next"}); // no objective file yet
    EXPECT_EQ(status(), "ReadOBJ: ERROR\n");
    auto after = Snapshot(dir.path());
    // The status line is meant to change from OK to the error, so it is taken out of both
    // snapshots before the rest is compared.
    after.erase("t.ERR");
    auto expected = before;
    expected.erase("t.ERR");
    EXPECT_EQ(after, expected);
}

TEST_F(RunProtocol, NextRunsConsumeObjectivesAndAdvance) {
    WriteParameters();
    RunDorn({problem, "first"});
    // The first run leaves IterGA at 1 and each scored next run adds one, so three of them end at
    // 4. Objectives must be answered anew each time because every run proposes its own candidates.
    for (int generation = 2; generation <= 4; ++generation) {
        AnswerCandidates();
        RunDorn({problem, "next"});
        ASSERT_EQ(status(), "Program: OK\n") << "generation " << generation;
        EXPECT_EQ(ReadLines(file(".DORN")).at(0), "IterGA " + std::to_string(generation));
    }
    const auto statistics = ReadLines(file(".statistics.txt"));
    ASSERT_EQ(statistics.size(), 5u); // header, then one line per run
    EXPECT_EQ(statistics[4].substr(0, 5), "    4");
    // The iteration number takes columns 0 to 4 and the maximum the 13 after it; this slice is
    // that second field without its first blank.
    EXPECT_EQ(statistics[4].substr(6, 12), "     0.90000");
    const auto best = ReadLines(file(".best.txt"));
    // Each generation gets the same answers and peaks at 0.9, so the later ones only tie and add
    // no record. The record carries generation 1 because the first next run scores the candidates
    // of the first run.
    ASSERT_EQ(best.size(), 2u); // only the first scored generation improved on 0
    EXPECT_EQ(best[0], "  Itr    Objective      Phenots");
    EXPECT_EQ(best[1].substr(0, 18), "    1      0.90000");
}

TEST_F(RunProtocol, FailedFirstGenerationDoesNotAdvance) {
    WriteParameters();
    RunDorn({problem, "first"});
    const auto count = std::stoi(ReadLines(file(".PHT")).at(0).substr(10));
    std::string failures;
    for (int k = 0; k < count; ++k) failures += "-1\n"; // every simulation failed
    WriteText(file(".DAT"), failures);
    RunDorn({problem, "next"});
    ASSERT_EQ(status(), "Program: OK\n");
    EXPECT_EQ(ReadLines(file(".DORN")).at(0), "IterGA 1");
    const auto statistics = ReadLines(file(".statistics.txt"));
    // Header and zero line from the first run, then header and line again from the next run: 2 + 2
    // = 4.
    ASSERT_EQ(statistics.size(), 4u); // IterGA is still 1: the header comes again
    EXPECT_EQ(statistics[2], statistics[0]);
    // The first 70 characters cover the iteration number and the figures up to Dif. The Cros and
    // Mut columns and the phenotypes lie beyond them and are left out of the comparison.
    EXPECT_EQ(statistics[3].substr(0, 70), statistics[1].substr(0, 70));
}

TEST_F(RunProtocol, BadCommandLineIsRefusedAndKeepsTheEnvironment) {
    WriteParameters();
    RunDorn({problem, "first"});
    // Everything a valid next run needs is in place, so a misread argument that let the run
    // proceed would visibly change the files.
    AnswerCandidates();
    const auto before = Snapshot(dir.path());
    for (const auto& args :
         {std::vector<std::string>{problem, "First"}, std::vector<std::string>{problem, "nxt"},
          std::vector<std::string>{problem, "next", "--seed"},
          std::vector<std::string>{problem, "next", "--seed", "x"},
          std::vector<std::string>{problem, "next", "--seed", "-3"},
          std::vector<std::string>{problem, "next", "-seed", "3"}}) {
        const auto run = RunDorn(args);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(status(), "Main: ERROR\n") << args[1] << (args.size() > 2 ? " " + args[2] : "");
        auto after = Snapshot(dir.path());
        // Puts the old status line back into the copy, so that the comparison covers every file
        // except the status.
        after["t.ERR"] = before.at("t.ERR");
        EXPECT_EQ(after, before);
    }
}

TEST_F(RunProtocol, OverlongProblemPathIsRefusedWithoutWriting) {
    // Joining with an empty name adds the trailing separator, so the padding below becomes a file
    // name inside the folder.
    std::string longest = (dir.path() / "").string();
    // Pads the path to exactly 240 characters. The folder's own path must be shorter than that,
    // since the subtraction is unsigned.
    longest += std::string(240 - longest.size(), 'p');
    WriteText(longest + ".GA", dorn_test::ParameterFileText(GaSettings{}));
    RunDorn({longest, "first"});
    EXPECT_EQ(ReadText(longest + ".ERR"), "Program: OK\n"); // 240 characters still fit

    const std::string too_long = longest + "q";
    WriteText(too_long + ".GA", dorn_test::ParameterFileText(GaSettings{}));
    const auto before = Snapshot(dir.path());
    const auto run = RunDorn({too_long, "first"});
    EXPECT_EQ(run.exit_code, 0);
    // Not even a status file appears for the 241-character path, so the snapshot is compared
    // whole.
    EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST_F(RunProtocol, UnwritableOutputsStopTheRunBeforeAnythingChanges) {
    struct Case {
        const char* blocked; // made a folder, so that it cannot be opened as a file
        const char* status;
    } cases[] = {
        {".statistics.txt", "SaveStatistics: ERROR\n"},
        {".PHT.tmp", "SavePhenots: ERROR\n"},
        {".DORN.tmp", "SaveEnvironment: ERROR\n"},
        {".best.txt", "SaveBest: ERROR\n"},
    };
    for (const Case& c : cases) {
        TempDir scratch;
        const std::string p = scratch.problem();
        WriteText(p + ".GA", dorn_test::ParameterFileText(GaSettings{}));
        RunDorn({p, "first"});
        // AnswerCandidates() works on the fixture's problem, so it must point at this case's
        // folder before the call.
        problem = p;
        AnswerCandidates();
        // The statistics file already exists after the first run, and a folder cannot take its
        // name until it is removed. For names that do not exist yet, remove does nothing.
        fs::remove(p + c.blocked);
        fs::create_directory(p + c.blocked);
        const auto before = Snapshot(scratch.path());
        RunDorn({p, "next"});
        EXPECT_EQ(ReadText(p + ".ERR"), c.status) << c.blocked;
        auto after = Snapshot(scratch.path());
        // Only the status line changes: the best record, the phenotype file
        // and the statistics line of a step before the failing one are
        // written to temporaries that never replace their files.
        after.erase("t.ERR");
        // The size check catches a file that vanished, and at() in the loop below throws for a
        // name that was not there before. The blocking folder does not count, since a snapshot
        // holds regular files only.
        EXPECT_EQ(after.size(), before.size() - (before.count("t.ERR") ? 1 : 0)) << c.blocked;
        for (const auto& [name, text] : after) EXPECT_EQ(text, before.at(name)) << c.blocked << ": " << name;
        EXPECT_EQ(before.at("t.DORN"), ReadText(p + ".DORN")) << c.blocked;
    }
}

TEST_F(RunProtocol, UnwritableStatusFileStopsTheRun) {
    WriteParameters();
    fs::create_directory(file(".ERR"));
    // A folder with something in it withstands a plain remove, so the run can neither open the
    // status file nor clear the way for it.
    WriteText(file(".ERR") / "keep", "x"); // a folder that cannot be removed either
    RunDorn({problem, "first"});
    EXPECT_FALSE(fs::exists(file(".PHT")));
    EXPECT_FALSE(fs::exists(file(".DORN")));
    EXPECT_FALSE(fs::exists(file(".statistics.txt")));
}

// The two runs follow each other closely, so a key taken from a clock of whole seconds alone could
// repeat and fail this test.
TEST_F(RunProtocol, BackToBackRunsWithoutSeedDrawDifferentPopulations) {
    WriteParameters();
    RunDorn({problem, "first"});
    const std::string first = ReadText(file(".PHT"));
    RunDorn({problem, "first"});
    EXPECT_NE(ReadText(file(".PHT")), first);
}

TEST_F(RunProtocol, SeededRunsRepeatExactly) {
    WriteParameters();
    RunDorn({problem, "first", "--seed", "42"});
    const std::string first = ReadText(file(".PHT"));
    RunDorn({problem, "first", "--seed", "42"});
    EXPECT_EQ(ReadText(file(".PHT")), first);
    // A different seed must give another population; without this check a generator that ignored
    // the seed value would pass.
    RunDorn({problem, "first", "--seed", "43"});
    EXPECT_NE(ReadText(file(".PHT")), first);
}

} // namespace

namespace non_finite {

using dorn_test::GaSettings;
using dorn_test::ReadLines;
using dorn_test::ReadText;
using dorn_test::RunDorn;
using dorn_test::TempDir;
using dorn_test::WriteText;

// A user's own script may answer inf, nan or an overflowing 1e400: the run
// still succeeds, the value counts as a failed evaluation, and it is named on
// standard error with its line; no report or state picks up a non-finite value.
TEST(NonFiniteObjective, CountsAsFailedAndIsNamedWithItsLine) {
    for (const char* bad : {"inf", "nan", "1e400", "-inf"}) {
        TempDir dir;
        const std::string p = dir.problem();
        WriteText(p + ".GA", dorn_test::ParameterFileText(GaSettings{}));
        RunDorn({p, "first", "--seed", "5"});
        const int count = std::stoi(ReadLines(p + ".PHT").at(0).substr(10));
        ASSERT_GE(count, 3);
        std::string answers;
        for (int k = 0; k < count; ++k)
            answers += (k == 2 ? std::string(bad) : std::to_string(0.5 + 0.1 * k)) + "\n";
        WriteText(p + ".DAT", answers);

        const auto run = RunDorn({p, "next", "--seed", "5"});
        EXPECT_EQ(ReadText(p + ".ERR"), "Program: OK\n") << bad;
        EXPECT_NE(run.err.find(p + ".DAT: line 3: "), std::string::npos) << bad << ": " << run.err;
        for (const char* suffix : {".statistics.txt", ".best.txt", ".DORN", ".PHT"}) {
            const std::string text = ReadText(p + suffix);
            EXPECT_EQ(text.find("inf"), std::string::npos) << bad << " in " << suffix;
            EXPECT_EQ(text.find("nan"), std::string::npos) << bad << " in " << suffix;
        }
        // The best objective is the largest finite answer.
        const auto best = ReadLines(p + ".best.txt");
        ASSERT_EQ(best.size(), 2u) << bad;
        // The answers rise by 0.1, so the last one is the largest: 10 candidates would give 0.5 +
        // 0.1 * 9 = 1.4. Columns 5 to 17 of the record hold the objective.
        EXPECT_DOUBLE_EQ(std::stod(best[1].substr(5, 13)), 0.5 + 0.1 * (count - 1)) << bad;
    }
}

// Two seeded "next" runs from the same environment whose generations both
// fail (every objective negative, RemoveFailed set) leave the engine with the
// same state to reproduce from; only the objective file differs. They must
// still draw different streams, and each must repeat exactly from its files.
TEST(SeededStreams, FailedGenerationsOfDifferentAnswersDrawDifferentStreams) {
    TempDir dir;
    const std::string p = dir.problem();
    GaSettings g;
    // Set explicitly although it is also the default, because the scenario depends on it.
    g.remove_failed = 1;
    WriteText(p + ".GA", dorn_test::ParameterFileText(g));
    RunDorn({p, "first", "--seed", "11"});
    const std::string environment = ReadText(p + ".DORN");
    // Taken once, from the list that belongs to the saved environment. Later runs overwrite the
    // phenotype file, but each starts from that environment again and needs answers for its
    // candidates.
    const int count = std::stoi(ReadLines(p + ".PHT").at(0).substr(10));

    std::map<std::string, std::string> phenotypes;
    // The repeated "-1" is the rerun: the map already holds its phenotypes from the first pass, so
    // the third pass compares with them, with a "-2" run in between.
    for (const char* answer : {"-1", "-2", "-1"}) {
        // Undoes the previous pass, so that the objective file is the only input that differs
        // between the runs.
        WriteText(p + ".DORN", environment);
        std::string answers;
        for (int k = 0; k < count; ++k) answers += std::string(answer) + "\n";
        WriteText(p + ".DAT", answers);
        RunDorn({p, "next", "--seed", "11"});
        ASSERT_EQ(ReadText(p + ".ERR"), "Program: OK\n");
        ASSERT_EQ(ReadLines(p + ".DORN").at(0), "IterGA 1"); // the failed generation does not advance
        const std::string pht = ReadText(p + ".PHT");
        if (phenotypes.count(answer) != 0) {
            EXPECT_EQ(pht, phenotypes[answer]) << "rerun of " << answer;
        }
        phenotypes[answer] = pht;
    }
    EXPECT_NE(phenotypes["-1"], phenotypes["-2"]);
}

// A "first" run that fails after the statistics file was opened leaves no
// empty statistics file behind; an existing one keeps its contents.
TEST(FailedFirstRun, LeavesNoNewStatisticsFile) {
    for (const bool existed : {false, true}) {
        TempDir dir;
        const std::string p = dir.problem();
        WriteText(p + ".GA", dorn_test::ParameterFileText(GaSettings{}));
        if (existed) WriteText(p + ".statistics.txt", "earlier identification\n");
        // A folder under the temporary's name cannot be opened as a file, which makes the run fail
        // at the phenotype step.
        std::filesystem::create_directory(p + ".PHT.tmp"); // the phenotype file cannot be written
        RunDorn({p, "first"});
        EXPECT_EQ(ReadText(p + ".ERR"), "SavePhenots: ERROR\n");
        if (existed) {
            EXPECT_EQ(ReadText(p + ".statistics.txt"), "earlier identification\n");
        } else {
            EXPECT_FALSE(std::filesystem::exists(p + ".statistics.txt"));
        }
    }
}

} // namespace non_finite
