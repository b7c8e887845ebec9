// The loop's steps one tick at a time, with a scripted launcher: the test
// plays the engine and the solver by writing their files itself.
#include "engine_files.h"
#include "loop_fixture.h"
#include "test_host.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using korvo::ChildStatus;
using korvo::TimerHandler;
using korvo_test::LoopFolder;
using korvo_test::read_file;
using korvo_test::RecordingEvents;
using korvo_test::write_file;

// Starts no process. Each accepted request is recorded and gets its place in requests, counted
// from 1, as its id; its state stays running until finish_last or kill changes it. A test can thus
// decide between two ticks what the loop will find at the next one.
class ScriptedLauncher : public korvo::ProcessLauncher {
  public:
    int start(const korvo::LaunchRequest& request, std::string& error) override {
        // The flag clears itself, so a second attempt succeeds without further set-up. A refused
        // request is not recorded, which keeps requests.size() a count of successful starts.
        if (refuse_next) {
            refuse_next = false;
            error = request.program + ": cannot start";
            // An id of 0 reports the failure, so real ids have to begin at 1.
            return 0;
        }
        requests.push_back(request);
        const int id = static_cast<int>(requests.size());
        states[id] = ChildStatus::running;
        return id;
    }
    ChildStatus status(int id) override { return states.count(id) != 0 ? states[id] : ChildStatus::unknown; }
    // Returns at once whatever the timeout: nothing could change the state while the test itself
    // was waiting here.
    ChildStatus wait(int id, int) override { return status(id); }
    void kill(int id) override { states[id] = ChildStatus::exited; }
    // Needs an accepted start before it, since the latest child's id is the size of requests.
    // Earlier children keep their state.
    void finish_last() { states[static_cast<int>(requests.size())] = ChildStatus::exited; }

    std::vector<korvo::LaunchRequest> requests;
    std::map<int, ChildStatus> states;
    bool refuse_next = false;
};

class LoopSteps : public ::testing::Test {
  protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs on a half-opened
    // folder.
    void SetUp() override {
        korvo.Init();
        ASSERT_TRUE(korvo.ButtonOpenTClick(folder.exp()));
        ASSERT_TRUE(korvo.ButtonOpenFClick(folder.fem()));
        ASSERT_TRUE(korvo.ButtonOpenGClick(folder.ga()));
    }
    // The engine's outputs for a list of candidates (two varied values each).
    void engine_writes(const std::string& status, int candidates) {
        // For 0 candidates the list is this header alone.
        std::string pht = "Phenotypes " + std::to_string(candidates) + "\n";
        for (int i = 1; i <= candidates; ++i) {
            // Only value 2 differs between candidates: candidate 3 gets 93 there, then 1 as value
            // 3 and 2 everywhere else.
            for (int v = 1; v <= 18; ++v) pht += std::to_string(v == 2 ? 90.0 + i : v == 3 ? 1.0 : 2.0) + " ";
            pht += "\n";
        }
        write_file(folder.dir / "GA/p.PHT", pht);
        write_file(folder.dir / "GA/p.ERR", status + "\n");
    }
    void solver_writes(int iterations) {
        const std::string base = folder.dir / "FEM/tx";
        write_file(base + ".matlab.txt", "x  y  ux  uy  u\n");
        std::string table = "dz\n";
        // The dz values are 1, 2 and 3 % of a 76 mm height, in metres: -0.00076, -0.00152 and
        // -0.00228. The six decimals of std::to_string hold them exactly.
        for (int k = 1; k <= 3; ++k) table += std::to_string(-0.00076 * k) + " -100 -150 0 -100 -5\n";
        write_file(base + ".triax.txt", table);
        // The second line is the iteration count, which the loop reads back as ITR.
        write_file(base + ".CTR", "Increment calculated.\n" + std::to_string(iterations) + "\n");
        write_file(base + ".4.TXT", "inc: 1\n");
        write_file(base + ".LOAD.DISP.TXT", " inc: 1\n");
    }
    const korvo::KorvoState& s() const { return korvo.state(); }

    // The first argument sets one generation, so a test that needs a further one raises
    // GACounterMax itself.
    LoopFolder folder{1, 4};
    ScriptedLauncher launcher;
    korvo_test::NoWaitClock clock;
    RecordingEvents events;
    // Declared last because its initialiser uses the three members above: they are built before it
    // and destroyed after it.
    korvo::Korvo korvo{launcher, clock, events};
};

TEST_F(LoopSteps, ChildrenStartFromArgumentVectorsInTheirOwnFolders) {
    korvo.options().engine_seed = 42;
    korvo.ButtonStartClick();
    ASSERT_EQ(launcher.requests.size(), 1u);
    const auto& engine = launcher.requests[0];
    EXPECT_EQ(engine.program, folder.dir / "GA/dorn");
    EXPECT_EQ(engine.args, (std::vector<std::string>{folder.dir / "GA/p", "first", "--seed", "42"}));
    EXPECT_EQ(engine.work_dir, folder.dir / "GA/");
    EXPECT_EQ(s().ui.ButtonStart, "1/0");
    EXPECT_EQ(s().ui.LabelGA, korvo::IndicatorColour::red);

    engine_writes("Program: OK", 2);
    launcher.finish_last();
    // One tick does one step: this one sees the engine's exit, accepts the list and hands the
    // timer to ButtonStartClick; the solver starts only on the next.
    korvo.OnTimer();
    EXPECT_EQ(s().timer.handler, TimerHandler::ButtonStartClick);
    EXPECT_EQ(clock.slept_ms, 0); // the exit was seen: no pause
    korvo.OnTimer();
    ASSERT_EQ(launcher.requests.size(), 2u);
    const auto& solver = launcher.requests[1];
    EXPECT_EQ(solver.program, folder.dir / "FEM/kestrin");
    // A candidate's run is lean: it writes only what the objective reads.
    EXPECT_EQ(solver.args, (std::vector<std::string>{folder.dir / "FEM/tx", "K0", "--lean"}));
    EXPECT_EQ(solver.work_dir, folder.dir / "FEM/");
    EXPECT_EQ(s().ui.ButtonStart, "1/1");
    EXPECT_EQ(s().timer.handler, TimerHandler::WaitFEMDone);
    // Tag 0 marks a candidate's run; a run started by ButtonBestClick carries 1.
    EXPECT_EQ(s().timer.tag, 0);
}

TEST_F(LoopSteps, SolverOutputsAreReadOnlyAfterTheSolverEnds) {
    korvo.ButtonStartClick();
    engine_writes("Program: OK", 1);
    launcher.finish_last();
    korvo.OnTimer(); // list accepted
    korvo.OnTimer(); // solver started
    solver_writes(5);
    korvo.OnTimer(); // outputs there, solver still running
    EXPECT_EQ(s().timer.handler, TimerHandler::WaitFEMDone);
    // The complete table must survive this tick untouched, because the child's state decides when
    // it may be read, not the presence of the files.
    EXPECT_TRUE(korvo_test::exists(folder.dir / "FEM/tx.triax.txt"));
    launcher.finish_last();
    korvo.OnTimer();
    EXPECT_EQ(s().FEMok, 3); // triaxial table, control file, monitor file
    EXPECT_EQ(s().ITR, 5);
    EXPECT_EQ(s().maxResults, 3);
    // Results are removed once read; left behind, they could be taken for those of a later run
    // that wrote none.
    EXPECT_FALSE(korvo_test::exists(folder.dir / "FEM/tx.triax.txt"));
    EXPECT_FALSE(korvo_test::exists(folder.dir / "FEM/tx.matlab.txt"));
    ASSERT_EQ(events.scored.size(), 1u);
    EXPECT_EQ(read_file(folder.dir / "GA/p.DAT"), korvo::objective_line(events.scored[0].objective));
    EXPECT_EQ(s().timer.handler, TimerHandler::ButtonStartClick);
    // One generation in all: the next step starts the engine once more, to
    // score it; its answer ends the identification without a solver run.
    korvo.OnTimer();
    ASSERT_EQ(launcher.requests.size(), 3u);
    EXPECT_EQ(launcher.requests[2].args[1], "next");
    // Starting the scoring run is not yet the end: done is counted only when the engine has
    // answered.
    EXPECT_EQ(events.done, 0);
    engine_writes("Program: OK", 2);
    launcher.finish_last();
    korvo.OnTimer();
    EXPECT_EQ(events.done, 1);
    // Still engine, solver, engine: the two candidates of the new list are not run.
    EXPECT_EQ(launcher.requests.size(), 3u);
    EXPECT_FALSE(s().timer.running);
}

// A lean run writes neither the nodal results nor the load-displacement
// file: its three files are all that is waited for, and it is scored.
TEST_F(LoopSteps, ALeanRunIsScoredFromTheThreeFilesItWrites) {
    korvo.ButtonStartClick();
    engine_writes("Program: OK", 1);
    launcher.finish_last();
    korvo.OnTimer(); // list accepted
    korvo.OnTimer(); // solver started
    solver_writes(5);
    // solver_writes leaves five files; without these two, the triaxial table, control file and
    // monitor file remain.
    std::remove((folder.dir / "FEM/tx.matlab.txt").c_str());
    std::remove((folder.dir / "FEM/tx.LOAD.DISP.TXT").c_str());
    launcher.finish_last();
    korvo.OnTimer();
    EXPECT_TRUE(events.messages.empty()) << events.messages[0];
    ASSERT_EQ(events.scored.size(), 1u);
    EXPECT_GT(events.scored[0].objective, 0.0);
    EXPECT_FALSE(korvo_test::exists(folder.dir / "FEM/tx.CTR"));
}

TEST_F(LoopSteps, IterationLimitScoresZeroAndLeavesTheCaption) {
    korvo.ButtonStartClick();
    engine_writes("Program: OK", 1);
    launcher.finish_last();
    korvo.OnTimer();
    korvo.OnTimer();
    // Reaching the limit is enough, it need not be exceeded. The run ended and its files are
    // readable, yet it scores 0.
    solver_writes(300); // ITRmax of the template
    launcher.finish_last();
    korvo.OnTimer();
    ASSERT_EQ(events.scored.size(), 1u);
    EXPECT_EQ(events.scored[0].objective, 0.0);
    EXPECT_EQ(s().ui.LabelObj, "0.0");
    EXPECT_EQ(read_file(folder.dir / "GA/p.DAT"), korvo::objective_line(0.0));
}

TEST_F(LoopSteps, RunningStatusTurnsTheIndicatorRedUntilTheListIsReady) {
    // Continue starts no engine: the files alone tell when the list is ready.
    write_file(folder.dir / "GA/p.DORN", "IterGA 1\n");
    engine_writes("Main: RUN", 1);
    korvo.ButtonContinueClick();
    EXPECT_TRUE(launcher.requests.empty());
    korvo.OnTimer();
    // With the list not ready, the tick pauses for Sleepval and keeps the same handler, so the
    // next tick looks again.
    EXPECT_EQ(clock.slept_ms, s().Sleepval);
    EXPECT_EQ(s().ui.LabelGA, korvo::IndicatorColour::red);
    EXPECT_EQ(s().timer.handler, TimerHandler::WaitGADone);
    EXPECT_TRUE(s().timer.running);
    engine_writes("Program: OK", 1);
    korvo.OnTimer();
    EXPECT_EQ(s().ui.LabelGA, korvo::IndicatorColour::black);
    EXPECT_EQ(s().timer.handler, TimerHandler::ButtonStartClick);
    // Objectives are matched to candidates by line, so lines of an earlier list would shift the
    // new ones.
    EXPECT_EQ(read_file(folder.dir / "GA/p.DAT"), ""); // emptied for the list
}

TEST_F(LoopSteps, EmptyListGoesStraightToTheNextEngineRun) {
    // Leaves generations to go, so the second engine run opens generation 2 instead of ending the
    // identification.
    korvo.state().GACounterMax = 3;
    korvo.ButtonStartClick();
    engine_writes("Program: OK", 0);
    launcher.finish_last();
    korvo.OnTimer();
    EXPECT_EQ(s().FEMCounterMax, 0);
    korvo.OnTimer();
    ASSERT_EQ(launcher.requests.size(), 2u);
    EXPECT_EQ(launcher.requests[1].args[1], "next");
    EXPECT_EQ(s().GACounter, 2);
    EXPECT_EQ(s().timer.handler, TimerHandler::WaitGADone);
}

// Results that cannot be read fail their candidate as any failed run does,
// in every way of running it: scored 0 with the reader's words, the
// objective list kept in step, and the loop goes on with the next candidate.
TEST_F(LoopSteps, UnreadableResultsScoreZeroWithTheReadersWordsAndTheLoopGoesOn) {
    korvo.ButtonStartClick();
    engine_writes("Program: OK", 3);
    launcher.finish_last();
    korvo.OnTimer();
    korvo.OnTimer(); // candidate 1
    solver_writes(3);
    write_file(folder.dir / "FEM/tx.triax.txt", "dz\n1 2 3\n");
    launcher.finish_last();
    korvo.OnTimer();
    EXPECT_FALSE(korvo.halted());
    EXPECT_TRUE(events.said("tx.triax.txt: line 2"));
    EXPECT_EQ(read_file(folder.dir / "GA/p.DAT"), korvo::objective_line(0.0));
    ASSERT_EQ(events.scored.size(), 1u);
    EXPECT_EQ(events.scored[0].objective, 0.0);
    // Candidate 2 is under way.
    EXPECT_EQ(s().FEMCounter, 2);
    EXPECT_EQ(s().timer.handler, TimerHandler::WaitFEMDone);
    EXPECT_EQ(launcher.requests.size(), 3u);
}

TEST_F(LoopSteps, AChildThatCannotStartIsTriedAgainByStart) {
    launcher.refuse_next = true;
    korvo.ButtonStartClick();
    EXPECT_TRUE(korvo.halted());
    EXPECT_TRUE(events.said("dorn: cannot start"));
    korvo.ButtonStartClick();
    ASSERT_EQ(launcher.requests.size(), 1u);
    EXPECT_EQ(launcher.requests[0].args[1], "first");
    // The refused start did not use up a generation.
    EXPECT_EQ(s().GACounter, 1);

    engine_writes("Program: OK", 2);
    launcher.finish_last();
    korvo.OnTimer();
    launcher.refuse_next = true;
    korvo.OnTimer(); // candidate 1 cannot start
    EXPECT_TRUE(korvo.halted());
    korvo.ButtonStartClick();
    // The candidate is tried again, not passed over: it never ran and has no objective line,
    // unlike one whose results were unreadable.
    EXPECT_EQ(s().FEMCounter, 1);
    ASSERT_EQ(launcher.requests.size(), 2u);
    EXPECT_EQ(launcher.requests[1].args[1], "K0");
}

TEST_F(LoopSteps, WarningWindowAfterFiftyTicks) {
    korvo.ButtonStartClick();
    engine_writes("Program: OK", 1);
    launcher.finish_last();
    korvo.OnTimer();
    korvo.OnTimer();
    // Counting begins with the solver's wait: the two ticks before it, which accepted the list and
    // started the solver, do not add to the 50.
    for (int tick = 1; tick <= 49; ++tick) korvo.OnTimer();
    EXPECT_FALSE(s().ui.WarningVisible);
    korvo.OnTimer();
    EXPECT_TRUE(s().ui.WarningVisible);
    EXPECT_TRUE(events.warning_shown);
    solver_writes(3);
    launcher.finish_last();
    korvo.OnTimer();
    // The tick that takes in the results also hides the window.
    EXPECT_FALSE(s().ui.WarningVisible);
}

TEST_F(LoopSteps, AMeshOfAnotherSizeIsPutToTheUserBeforeAnythingRuns) {
    // A mesh 100 mm high and 19 mm in radius against the measured 76 x 19 mm.
    write_file(folder.dir / "FEM/tx.MSH.INP", "4\n0 0\n0.019 0\n0.019 0.1\n0 0.1\n");
    korvo.ButtonStartClick();
    ASSERT_EQ(events.questions.size(), 1u);
    EXPECT_NE(events.questions[0].find("tx.MSH.INP"), std::string::npos) << events.questions[0];
    EXPECT_NE(events.questions[0].find("the mesh is 100 mm high, h = 76 mm;"), std::string::npos)
        << events.questions[0];
    // The radii agree at 19 mm, so the question names only the height.
    EXPECT_EQ(events.questions[0].find("radius"), std::string::npos) << events.questions[0];
    EXPECT_TRUE(launcher.requests.empty()); // the user said no
    EXPECT_FALSE(s().timer.running);

    events.go_on = true;
    korvo.ButtonStartClick();
    // The earlier refusal is not remembered: each press checks the mesh and asks again, and this
    // time the answer lets the engine start.
    EXPECT_EQ(events.questions.size(), 2u);
    ASSERT_EQ(launcher.requests.size(), 1u);
    EXPECT_EQ(launcher.requests[0].args[1], "first");
}

} // namespace
