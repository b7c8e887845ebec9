// The identification loop end to end: the real engine, and the stand-in
// solver, in a temporary working folder.
#include "engine_files.h"
#include "loop_fixture.h"
#include "test_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

using korvo::TimerHandler;
using korvo_test::exists;
using korvo_test::LoopFolder;
using korvo_test::read_file;
using korvo_test::TestHost;

// Runs the timer's handlers until the timer stops, as the window's timer
// would, but waiting on the child's exit instead of fixed ticks.
bool run_until_idle(TestHost& host, double limit_seconds = 120.0) {
    korvo::SteadyClock clock;
    const double start = clock.now_seconds();
    while (host.korvo.state().timer.running) {
        if (clock.now_seconds() - start > limit_seconds) return false;
        if (!host.events.engine_lines.empty()) return true;
        const int child = host.korvo.running_child();
        if (child != 0) host.launcher.wait(child, 100);
        host.korvo.OnTimer();
    }
    return true;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class Loop : public ::testing::Test {
  protected:
    void open_all(LoopFolder& folder) {
        ASSERT_TRUE(host.korvo.ButtonOpenTClick(folder.exp()));
        ASSERT_TRUE(host.korvo.ButtonOpenFClick(folder.fem()));
        ASSERT_TRUE(host.korvo.ButtonOpenGClick(folder.ga()));
        ASSERT_TRUE(host.events.messages.empty()) << host.events.messages[0];
    }
    TestHost host;
};

TEST_F(Loop, IdentificationRunsTheSetNumberOfGenerations) {
    LoopFolder folder(3);
    open_all(folder);
    const auto& s = host.korvo.state();
    host.korvo.ButtonStartClick();
    EXPECT_EQ(s.timer.handler, TimerHandler::WaitGADone);
    EXPECT_FALSE(s.ui.TrackBar1Enabled);
    ASSERT_TRUE(run_until_idle(host));

    EXPECT_EQ(host.events.done, 1);
    ASSERT_FALSE(host.events.messages.empty());
    EXPECT_EQ(host.events.messages.back(), "Done!");
    EXPECT_EQ(s.GACounter, 4);
    // Three generations and one more engine run that scores the third: the
    // statistics file has its header and four lines.
    const auto statistics = lines_of(read_file(folder.dir / "GA/p.statistics.txt"));
    EXPECT_EQ(statistics.size(), 5u);

    // The objective file holds one line per candidate of the last list, in
    // phenotype order, and those are the last evaluations reported.
    const auto objectives = lines_of(read_file(folder.dir / "GA/p.DAT"));
    ASSERT_EQ(static_cast<int>(objectives.size()), s.FEMCounterMax);
    ASSERT_GE(host.events.scored.size(), objectives.size());
    const std::size_t first = host.events.scored.size() - objectives.size();
    for (std::size_t k = 0; k < objectives.size(); ++k) {
        const korvo::Evaluation& e = host.events.scored[first + k];
        EXPECT_EQ(e.generation, 3);
        EXPECT_EQ(e.candidate, static_cast<int>(k) + 1);
        EXPECT_EQ(objectives[k], korvo::objective_line(e.objective).substr(0, 23));
        EXPECT_GT(e.objective, 0.0);
        // The trial input carried this candidate's phenotypes.
        EXPECT_DOUBLE_EQ(e.parameters[1], s.PHT[2][k + 1]);
        EXPECT_DOUBLE_EQ(e.parameters[2], s.PHT[3][k + 1]);
    }
    // The template was kept; the solver's watched outputs were consumed.
    EXPECT_EQ(read_file(folder.fem() + ".orig"), korvo_test::solver_input());
    for (const char* name : {"tx.matlab.txt", "tx.triax.txt", "tx.CTR", "tx.4.TXT", "tx.LOAD.DISP.TXT"})
        EXPECT_FALSE(exists(folder.dir / (std::string("FEM/") + name))) << name;
    // The best is the engine's last best record, and that is the best
    // candidate scored in any generation, the last one included.
    double best_scored = 0.0;
    for (const korvo::Evaluation& e : host.events.scored) best_scored = std::max(best_scored, e.objective);
    const korvo::BestRecord record = korvo::read_best_file(folder.dir / "GA/p.best.txt");
    EXPECT_EQ(host.korvo.best_objective(), record.objective);
    EXPECT_NEAR(record.objective, best_scored, 0.5e-5); // the best file keeps five decimals
    for (std::size_t i = 0; i < 18; ++i)
        EXPECT_EQ(host.korvo.best_parameters()[i], record.parameters[i]) << i;
    EXPECT_EQ(s.ui.LabelGA, korvo::IndicatorColour::black);
    EXPECT_EQ(s.ui.LabelFEM, korvo::IndicatorColour::black);
}

// A GA file of no generations would end at once with nothing evaluated:
// it is refused when opened, naming the file, its line and the field.
TEST_F(Loop, ZeroGenerationsAreRefusedWhenTheFileIsOpened) {
    LoopFolder folder(0);
    ASSERT_TRUE(host.korvo.ButtonOpenTClick(folder.exp()));
    ASSERT_TRUE(host.korvo.ButtonOpenFClick(folder.fem()));
    EXPECT_FALSE(host.korvo.ButtonOpenGClick(folder.ga()));
    ASSERT_EQ(host.events.messages.size(), 1u);
    EXPECT_NE(
        host.events.messages[0].find(folder.ga() + ": line 85: the number of generations (GenMax) is 0"),
        std::string::npos)
        << host.events.messages[0];
    host.korvo.ButtonStartClick();
    EXPECT_FALSE(host.korvo.state().timer.running);
    EXPECT_EQ(host.events.done, 0);
    EXPECT_FALSE(exists(folder.dir / "GA/p.ERR")); // no engine was started
}

TEST_F(Loop, ContinueAfterTheEndSaysSoAndGoesOnWhenMoreGenerationsAreSet) {
    LoopFolder folder(2);
    open_all(folder);
    host.korvo.ButtonStartClick();
    ASSERT_TRUE(run_until_idle(host));
    ASSERT_EQ(host.events.done, 1);
    const std::string next_list = read_file(folder.dir / "GA/p.PHT");
    const std::size_t scored_before = host.events.scored.size();

    // Both generations are scored: nothing is left to continue.
    host.korvo.ButtonContinueClick();
    EXPECT_FALSE(host.korvo.state().timer.running);
    EXPECT_EQ(host.events.done, 2);
    EXPECT_TRUE(host.events.said("The identification has ended: the engine has scored all 2 generations"));
    EXPECT_EQ(host.events.scored.size(), scored_before);
    EXPECT_EQ(read_file(folder.dir / "GA/p.PHT"), next_list); // no engine run

    // With three generations set, the list the scoring run bred is the third
    // generation: it is evaluated, then scored by one more engine run.
    korvo_test::write_file(folder.ga(), korvo_test::ga_parameters(3, 6));
    ASSERT_TRUE(host.korvo.ButtonOpenGClick(folder.ga()));
    host.korvo.ButtonContinueClick();
    EXPECT_EQ(host.korvo.state().GACounter, 3); // IterGA of the environment
    ASSERT_TRUE(run_until_idle(host));
    EXPECT_EQ(host.events.done, 3);
    EXPECT_EQ(host.events.messages.back(), "Done!");
    const int candidates = host.korvo.state().FEMCounterMax;
    EXPECT_EQ(host.events.scored.size() - scored_before, static_cast<std::size_t>(candidates));
    for (std::size_t k = scored_before; k < host.events.scored.size(); ++k)
        EXPECT_EQ(host.events.scored[k].generation, 3);
    // A header, two generations and their scoring run, the third and its scoring run.
    EXPECT_EQ(lines_of(read_file(folder.dir / "GA/p.statistics.txt")).size(), 5u);

    for (int press = 0; press < 2; ++press) {
        std::filesystem::remove(folder.dir / "t.exp.txt.best.txt");
        host.korvo.ButtonBestClick();
        EXPECT_EQ(host.korvo.state().timer.tag, 1);
        ASSERT_TRUE(run_until_idle(host));
        EXPECT_EQ(host.korvo.state().timer.tag, 0);
        ASSERT_TRUE(host.events.scored.back().best_run);
        const auto table = lines_of(read_file(folder.dir / "t.exp.txt.best.txt"));
        ASSERT_GE(table.size(), 2u) << "press " << press;
        EXPECT_EQ(table[0].substr(0, 12), "          e1");
    }
}

TEST_F(Loop, SolverWithoutOutputsOrOverTimeScoresZeroAndTheLoopGoesOn) {
    struct Case {
        const char* variable;
        const char* value;
        double timeout;
        const char* warning;
    };
    const Case cases[] = {
        {"STAND_IN_NO_OUTPUT", "1", 0.0,
         "generation 1, candidate 1: the solver ended with exit status 253 (-3): \"Error in MSH reading (1) "
         ":( - "
         "Cannot open mesh file "},
        {"STAND_IN_EXIT_CODE", "3", 0.0,
         "generation 1, candidate 1: the solver ended with exit status 3, a stage ended on a non-finite "
         "solution: \"Error! Numerical instability.\"; the candidate scored 0 (its output: "},
        {"STAND_IN_SLEEP_SECONDS", "30", 0.3, "generation 1, candidate 1: the solver ran longer than"}};
    for (const Case& c : cases) {
        TestHost local;
        LoopFolder folder(1, 2);
        ASSERT_TRUE(local.korvo.ButtonOpenTClick(folder.exp()));
        ASSERT_TRUE(local.korvo.ButtonOpenFClick(folder.fem()));
        ASSERT_TRUE(local.korvo.ButtonOpenGClick(folder.ga()));
        local.korvo.options().solver_timeout_seconds = c.timeout;
        setenv(c.variable, c.value, 1);
        local.korvo.ButtonStartClick();
        const bool finished = run_until_idle(local, 60.0);
        unsetenv(c.variable);
        ASSERT_TRUE(finished) << c.variable;
        EXPECT_EQ(local.events.done, 1) << c.variable;
        // One box for the generation's first failure, the others on the status line.
        ASSERT_GE(local.events.messages.size(), 2u) << c.variable;
        EXPECT_NE(local.events.messages[0].find(c.warning), std::string::npos) << local.events.messages[0];
        EXPECT_EQ(local.events.statuses.size(), local.events.scored.size() - 1) << c.variable;
        for (const std::string& status : local.events.statuses)
            EXPECT_NE(status.find("generation 1, candidate "), std::string::npos) << status;
        // Nothing scored: the final box says so and quotes the first failure.
        EXPECT_TRUE(local.korvo.nothing_scored()) << c.variable;
        EXPECT_EQ(local.events.messages.back(), local.korvo.failure_summary());
        EXPECT_EQ(local.events.messages.back().find("No candidate scored above the failure threshold 0.01"),
                  0u);
        EXPECT_NE(local.events.messages.back().find("First failure: " + local.events.messages[0]),
                  std::string::npos)
            << local.events.messages.back();
        ASSERT_FALSE(local.events.scored.empty());
        for (const auto& e : local.events.scored) EXPECT_EQ(e.objective, 0.0) << c.variable;
        const auto objectives = lines_of(read_file(folder.dir / "GA/p.DAT"));
        EXPECT_EQ(objectives.size(), local.events.scored.size());
    }
}

TEST_F(Loop, EngineErrorTurnsTheIndicatorRedAndIsReportedOnce) {
    LoopFolder folder(2);
    open_all(folder);
    std::filesystem::remove(folder.ga()); // the engine cannot read its parameters
    host.korvo.ButtonStartClick();
    ASSERT_TRUE(run_until_idle(host, 30.0));
    ASSERT_EQ(host.events.engine_lines.size(), 1u);
    // The status line, and the engine's own reason from its log.
    EXPECT_EQ(host.events.engine_lines[0],
              "GetGlobalParams: ERROR (dorn: " + folder.ga() + ": cannot open the GA parameter file)");
    EXPECT_TRUE(exists(folder.dir / "GA/p.dorn.log"));
    const auto& s = host.korvo.state();
    EXPECT_EQ(s.ui.LabelGA, korvo::IndicatorColour::red);
    EXPECT_EQ(s.timer.handler, TimerHandler::WaitGADone); // still polling, as the window shows it
    EXPECT_TRUE(s.timer.running);
    host.korvo.OnTimer();
    EXPECT_EQ(host.events.engine_lines.size(), 1u);
}

TEST_F(Loop, PressesWhileAChildRunsAreIgnored) {
    LoopFolder folder(1, 2);
    open_all(folder);
    setenv("STAND_IN_SLEEP_SECONDS", "2", 1);
    host.korvo.ButtonStartClick();
    // Step until the solver is running.
    for (int i = 0; i < 400 && host.korvo.state().timer.handler != TimerHandler::WaitFEMDone; ++i) {
        const int child = host.korvo.running_child();
        if (child != 0) host.launcher.wait(child, 50);
        host.korvo.OnTimer();
    }
    ASSERT_EQ(host.korvo.state().timer.handler, TimerHandler::WaitFEMDone);
    const int candidate = host.korvo.state().FEMCounter;
    host.korvo.ButtonStartClick();
    host.korvo.ButtonBestClick();
    host.korvo.ButtonContinueClick();
    EXPECT_EQ(host.korvo.state().FEMCounter, candidate);
    EXPECT_EQ(host.events.ignored, (std::vector<std::string>{"Start", "The Best", "Continue"}));
    EXPECT_EQ(host.korvo.state().timer.handler, TimerHandler::WaitFEMDone);
    const bool finished = run_until_idle(host, 60.0);
    unsetenv("STAND_IN_SLEEP_SECONDS");
    ASSERT_TRUE(finished);
    EXPECT_EQ(host.events.done, 1);
}

TEST_F(Loop, FilesOutsideTheWorkingFoldersAreRefusedAtStart) {
    LoopFolder folder(1);
    const std::string elsewhere = folder.dir / "tx.INP";
    korvo_test::write_file(elsewhere, korvo_test::solver_input());
    ASSERT_TRUE(host.korvo.ButtonOpenTClick(folder.exp()));
    ASSERT_TRUE(host.korvo.ButtonOpenFClick(elsewhere));
    ASSERT_TRUE(host.korvo.ButtonOpenGClick(folder.ga()));
    host.korvo.ButtonStartClick();
    EXPECT_FALSE(host.korvo.state().timer.running);
    EXPECT_TRUE(host.events.said("must lie in " + folder.dir.path() + "FEM/"));
    EXPECT_EQ(korvo_test::read_file(elsewhere), korvo_test::solver_input());
}

// Stop ends the solver runs under way at once, and lets a running engine
// finish first; Continue then takes the identification to its end, with the
// engine files of an uninterrupted run of the same seed.
TEST(LoopStop, StopThenContinueEndsAsAnUninterruptedRun) {
    struct Case {
        const char* what;
        int jobs;
        korvo::TimerHandler stop_in; // stop once the loop waits here
    } cases[] = {
        {"solver runs side by side", 2, TimerHandler::WaitFEMDone},
        {"one run in FEM/", 1, TimerHandler::WaitFEMDone},
        {"the engine running", 2, TimerHandler::WaitGADone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        korvo::KorvoOptions options;
        options.engine_seed = 9;
        options.jobs = c.jobs;
        LoopFolder stopped(2), straight(2);
        TestHost host(options), reference(options);
        for (auto* pair : {&host, &reference}) {
            LoopFolder& f = pair == &host ? stopped : straight;
            ASSERT_TRUE(pair->korvo.ButtonOpenTClick(f.exp()));
            ASSERT_TRUE(pair->korvo.ButtonOpenFClick(f.fem()));
            ASSERT_TRUE(pair->korvo.ButtonOpenGClick(f.ga()));
        }
        reference.korvo.ButtonStartClick();
        ASSERT_TRUE(run_until_idle(reference));

        setenv("STAND_IN_SLEEP_SECONDS", "0.3", 1);
        host.korvo.ButtonStartClick();
        // Into the second generation, so that the engine has files to keep.
        korvo::SteadyClock clock;
        const double start = clock.now_seconds();
        const auto& s = host.korvo.state();
        while (!(s.GACounter == 2 && s.timer.handler == c.stop_in) && clock.now_seconds() - start < 60.0)
            host.korvo.OnTimer();
        host.korvo.ButtonStopClick();
        unsetenv("STAND_IN_SLEEP_SECONDS");
        ASSERT_TRUE(run_until_idle(host));
        EXPECT_FALSE(host.korvo.busy());
        EXPECT_TRUE(host.korvo.running_children().empty());
        EXPECT_FALSE(host.korvo.stop_pending());
        EXPECT_EQ(host.events.done, 0);
        EXPECT_FALSE(exists(stopped.dir / "FEM/.jobs"));
        EXPECT_TRUE(host.events.statuses.back().find("Stopped.") == 0) << host.events.statuses.back();

        host.korvo.ButtonContinueClick();
        ASSERT_TRUE(run_until_idle(host));
        EXPECT_EQ(host.events.done, 1);
        for (const char* file : {"GA/p.DAT", "GA/p.best.txt", "GA/p.DORN", "GA/p.PHT"})
            EXPECT_EQ(read_file(stopped.dir / file), read_file(straight.dir / file)) << file;
    }
}

TEST(TrackBars, IntervalsFollowThePositions) {
    TestHost host;
    host.korvo.TrackBarOnChange(10, 1);
    EXPECT_EQ(host.korvo.state().Intval, 500);
    EXPECT_EQ(host.korvo.state().Sleepval, 200);
    EXPECT_EQ(host.korvo.state().ui.Panel1, "Intervals:500/200[ms]");
    host.korvo.TrackBarOnChange(5, 6);
    EXPECT_EQ(host.korvo.state().ui.Panel1, "Intervals:250/1200[ms]");
}

} // namespace
