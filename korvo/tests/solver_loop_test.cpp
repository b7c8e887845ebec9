// The identification loop with the real engine and the real solver on a
// one-element (Q8) drained triaxial model: the measurement is the solver's
// own answer for the template's material values.
#include "engine_files.h"
#include "evaluator.h"
#include "loop_fixture.h"
#include "make_exp.h"
#include "posix_platform.h"
#include "series_tests.h"
#include "test_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using korvo_test::exists;
using korvo_test::read_file;
using korvo_test::TempDir;
using korvo_test::TestHost;
using korvo_test::write_file;

bool run_until_idle(TestHost& host, double limit_seconds) {
    korvo::SteadyClock clock;
    const double start = clock.now_seconds();
    while (host.korvo.state().timer.running) {
        if (clock.now_seconds() - start > limit_seconds || !host.events.engine_lines.empty()) return false;
        const int child = host.korvo.running_child();
        if (child != 0) host.launcher.wait(child, 100);
        host.korvo.OnTimer();
    }
    return true;
}

class SolverLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(dir / "FEM");
        fs::create_directory(dir / "GA");
        for (const char* name :
             {"triax.INP", "triax.MSH.INP", "triax.BMP", "triax.LOAD.INP", "triax.DISP.INP"})
            fs::copy_file(std::string(KORVO_TEST_DATA) + "/triax_q8/" + name,
                          dir / (std::string("FEM/") + name));
        fs::copy_file(KESTRIN_BIN, dir / "FEM/kestrin");
        fs::copy_file(DORN_BIN, dir / "GA/dorn");
        write_file(dir / "GA/triax.GA", ga_file());

        // The measurement: the solver's response to the template's values.
        const std::string solve =
            "cd " + dir.path() + "FEM && ./kestrin " + dir.path() + "FEM/triax K0 >/dev/null 2>&1";
        ASSERT_EQ(std::system(solve.c_str()), 0);
        if (!exists(dir / "FEM/triax.triax.txt")) GTEST_SKIP() << "the solver wrote no triaxial table";
        korvo::MakeExpRequest request;
        request.triax_path = dir / "FEM/triax.triax.txt";
        request.height_mm = 76.0;
        request.radius_mm = 19.0;
        request.out_path = dir / "q8.exp.txt";
        ASSERT_EQ(korvo::make_experimental_file(request), "");
        for (const char* name :
             {"triax.triax.txt", "triax.CTR", "triax.matlab.txt", "triax.4.TXT", "triax.LOAD.DISP.TXT"})
            fs::remove(dir / (std::string("FEM/") + name));

        ASSERT_TRUE(host.korvo.ButtonOpenTClick(dir / "q8.exp.txt"));
        ASSERT_TRUE(host.korvo.ButtonOpenFClick(dir / "FEM/triax.INP"));
        ASSERT_TRUE(host.korvo.ButtonOpenGClick(dir / "GA/triax.GA"));
        ASSERT_TRUE(host.events.messages.empty()) << host.events.messages[0];
    }

    // E, the peak friction angle and the dilatancy factor vary; two
    // generations of four.
    static std::string ga_file() {
        std::string text = korvo_test::ga_parameters(2, 4);
        auto vary = [&](const std::string& name, const char* min, const char* max) {
            const std::size_t at = text.find(name + "_min");
            const std::size_t end = text.find(name + "_rbits");
            text.replace(at, text.find('\n', end) - at,
                         name + "_min " + min + "\n" + name + "_max " + max + "\n" + name + "_bits 8\n" +
                             name + "_rbits 2");
        };
        vary("E", "20.0", "80.0");
        vary("nu", "0.3", "0.3");
        vary("phip", "28.0", "44.0");
        vary("psif", "0.0", "0.6");
        return text;
    }

    // A seeded engine: the candidates are the same every run, so that every
    // one of them is known to give a finite solution.
    static korvo::KorvoOptions seeded() {
        korvo::KorvoOptions options;
        options.engine_seed = 5;
        return options;
    }
    TempDir dir;
    TestHost host{seeded()};
};

TEST_F(SolverLoop, IdentificationAndTheBestCandidate) {
    host.korvo.ButtonStartClick();
    ASSERT_TRUE(run_until_idle(host, 300.0))
        << (host.events.engine_lines.empty() ? "" : host.events.engine_lines[0]);
    EXPECT_EQ(host.events.done, 1);
    const auto& s = host.korvo.state();
    std::istringstream objectives(read_file(dir / "GA/triax.DAT"));
    int lines = 0;
    for (std::string line; std::getline(objectives, line);) ++lines;
    EXPECT_EQ(lines, s.FEMCounterMax);
    for (const auto& e : host.events.scored) EXPECT_GT(e.objective, 0.0) << "candidate " << e.candidate;
    // The candidates' runs were lean: they removed the reports of the run
    // that made the measured file and wrote none.
    EXPECT_FALSE(exists(dir / "FEM/triax.001.OUT.DAT"));

    // The engine's best record, replaced by the true values, reproduces the
    // measurement exactly: every row pairs with its own, S = 0, and a perfect
    // fit scores 1.
    std::string record = "  Itr    Objective      Phenots\n    1      1.00000";
    for (const char* v : {"2", "40", "0.3", "0", "25", "5", "0.5", "1.5", "36", "0.5", "1.5", "10", "6", "30",
                          "6", "2", "0.3", "3"})
        record += std::string(" ") + v;
    write_file(dir / "GA/triax.best.txt", record + "\n");
    host.korvo.ButtonBestClick();
    ASSERT_TRUE(run_until_idle(host, 60.0));
    ASSERT_FALSE(host.events.scored.empty());
    ASSERT_TRUE(host.events.scored.back().best_run);
    EXPECT_EQ(host.events.scored.back().objective, 1.0);
    // The best candidate's run writes everything.
    EXPECT_TRUE(exists(dir / "FEM/triax.001.OUT.DAT"));
    EXPECT_TRUE(exists(dir / "FEM/triax.post.res"));
    std::istringstream table(read_file(dir / "q8.exp.txt.best.txt"));
    int rows = -1; // the header
    for (std::string line; std::getline(table, line);) ++rows;
    EXPECT_EQ(rows, s.maxResults);
    EXPECT_GT(rows, 10);
}

// Candidates sent to solver servers score exactly what their runs as
// processes of their own score, candidate by candidate, and leave the same
// engine files; neither path leaves files of its own behind.
TEST_F(SolverLoop, ServedAndProcessRunsScoreEveryCandidateAlike) {
    TempDir other;
    fs::copy(dir.path(), other.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::vector<std::vector<korvo::Evaluation>> scored;
    for (const bool serve : {true, false}) {
        const TempDir& folder = serve ? dir : other;
        korvo::KorvoOptions options = seeded();
        options.jobs = 2;
        options.serve = serve;
        TestHost runner(options);
        ASSERT_TRUE(runner.korvo.ButtonOpenTClick(folder / "q8.exp.txt"));
        ASSERT_TRUE(runner.korvo.ButtonOpenFClick(folder / "FEM/triax.INP"));
        ASSERT_TRUE(runner.korvo.ButtonOpenGClick(folder / "GA/triax.GA"));
        runner.korvo.ButtonStartClick();
        korvo::SteadyClock clock;
        const double start = clock.now_seconds();
        while (runner.korvo.state().timer.running && clock.now_seconds() - start < 300.0) {
            runner.launcher.wait_any(runner.korvo.running_children(), 100, runner.korvo.answer_descriptors());
            runner.korvo.OnTimer();
        }
        ASSERT_EQ(runner.events.done, 1);
        EXPECT_TRUE(runner.events.statuses.empty()) << runner.events.statuses[0];
        scored.push_back(runner.events.scored);
        EXPECT_FALSE(exists(folder / "FEM/.serve"));
        EXPECT_FALSE(exists(folder / "FEM/.jobs"));
    }
    ASSERT_EQ(scored[0].size(), scored[1].size());
    ASSERT_GE(scored[0].size(), 4u);
    for (std::size_t k = 0; k < scored[0].size(); ++k) {
        EXPECT_EQ(scored[0][k].objective, scored[1][k].objective) << "evaluation " << k;
        EXPECT_EQ(scored[0][k].parameters, scored[1][k].parameters) << "evaluation " << k;
    }
    for (const char* file : {"GA/triax.DAT", "GA/triax.best.txt", "GA/triax.statistics.txt", "GA/triax.DORN"})
        EXPECT_EQ(read_file(dir / file), read_file(other / file)) << file;
    // Served candidates write no trial input: the template stays as it was.
    // The runs as processes write theirs over it and keep the template aside.
    EXPECT_FALSE(exists(dir / "FEM/triax.INP.orig"));
    EXPECT_TRUE(exists(other / "FEM/triax.INP.orig"));
}

// A candidate whose values print as an earlier served candidate's in the
// trial input ("%12.3f") gets that run's curves and objective to the bit
// without a solver run; one that differs by a printed digit runs. A fresh
// server's answer for the same values is the same, so the kept curves are
// what a run would give. Ending the servers forgets the kept runs.
TEST_F(SolverLoop, ARecurringCandidateIsTheEarlierServedRunToTheBitWithoutARun) {
    std::vector<korvo::SeriesTest> tests =
        korvo::load_series({dir / "q8.exp.txt"}, {dir / "FEM/triax.INP"}, dir / "GA/triax.GA", false);
    korvo::KorvoState& state = *tests.front().state;
    korvo::ParameterSet template_values{};
    for (std::size_t v = 0; v < template_values.size(); ++v) template_values[v] = state.FEMActiveData[v + 2];
    auto with_e = [&](double e) {
        korvo::ParameterSet values = template_values;
        values[1] = e;
        return values;
    };
    const double e = std::round(template_values[1] * 1000.0) / 1000.0;
    korvo::SteadyClock clock;
    korvo::PosixProcessLauncher launcher(true);
    auto make = [&]() {
        korvo::EvaluatorOptions options;
        options.jobs = 2;
        options.serve = true;
        return korvo::batch_evaluator(korvo::states_of(tests), launcher, clock, options);
    };
    struct Taken {
        double objective;
        std::vector<double> residuals;
        int rows;
        int iterations;
        std::vector<korvo::ResultRow> curve;
    };
    auto take_all = [&](korvo::Evaluator& evaluator, const std::vector<korvo::ParameterSet>& sets) {
        for (std::size_t k = 0; k < sets.size(); ++k)
            evaluator.submit(sets[k], static_cast<int>(k) + 1, "candidate " + std::to_string(k + 1));
        std::vector<Taken> taken;
        while (const std::optional<korvo::CandidateResult> result = evaluator.wait_next()) {
            EXPECT_EQ(result->troubles[0], "");
            taken.push_back({result->objective, result->residuals[0].residuals, state.maxResults, state.ITR,
                             std::vector<korvo::ResultRow>(state.Results.begin() + 1,
                                                           state.Results.begin() + 1 + state.maxResults)});
        }
        return taken;
    };
    auto expect_same = [](const Taken& a, const Taken& b, const std::string& what) {
        EXPECT_EQ(a.objective, b.objective) << what;
        EXPECT_EQ(a.residuals, b.residuals) << what;
        EXPECT_EQ(a.rows, b.rows) << what;
        EXPECT_EQ(a.iterations, b.iterations) << what;
        EXPECT_EQ(a.curve, b.curve) << what;
    };

    const auto evaluator = make();
    const std::vector<Taken> first = take_all(*evaluator, {with_e(e), with_e(e * 1.25)});
    ASSERT_EQ(first.size(), 2u);
    ASSERT_GT(first[0].rows, 1);
    ASSERT_NE(first[0].objective, first[1].objective);
    EXPECT_EQ(evaluator->runs_reused(), 0u);
    // The same values, values that print alike, and one printed digit more.
    const std::vector<Taken> again = take_all(*evaluator, {with_e(e), with_e(e + 0.0004), with_e(e * 1.25)});
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(evaluator->runs_reused(), 3u);
    expect_same(again[0], first[0], "the same values");
    expect_same(again[1], first[0], "values that print alike");
    expect_same(again[2], first[1], "the second candidate after the others");
    const std::vector<Taken> next_digit = take_all(*evaluator, {with_e(e + 0.001)});
    EXPECT_EQ(evaluator->runs_reused(), 3u);
    EXPECT_NE(next_digit[0].curve, first[0].curve);

    // A fresh evaluator, its servers started anew, after another candidate.
    const auto fresh = make();
    const std::vector<Taken> alone = take_all(*fresh, {with_e(e * 1.25), with_e(e)});
    expect_same(alone[1], first[0], "a fresh server");
    EXPECT_EQ(fresh->runs_reused(), 0u);

    evaluator->end_servers();
    take_all(*evaluator, {with_e(e)});
    EXPECT_EQ(evaluator->runs_reused(), 3u);
}

// Stop while served candidates are under way ends their servers; Continue
// starts new ones and ends with the engine files of a run never stopped.
TEST_F(SolverLoop, StopWhileServedRunsAreUnderWayThenContinue) {
    TempDir other;
    fs::copy(dir.path(), other.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    korvo::KorvoOptions options = seeded();
    options.jobs = 2;
    options.serve = true;
    auto open = [](TestHost& h, const TempDir& folder) {
        return h.korvo.ButtonOpenTClick(folder / "q8.exp.txt") &&
               h.korvo.ButtonOpenFClick(folder / "FEM/triax.INP") &&
               h.korvo.ButtonOpenGClick(folder / "GA/triax.GA");
    };
    auto run = [](TestHost& h) {
        korvo::SteadyClock clock;
        const double start = clock.now_seconds();
        while (h.korvo.state().timer.running && clock.now_seconds() - start < 300.0) {
            h.launcher.wait_any(h.korvo.running_children(), 100, h.korvo.answer_descriptors());
            h.korvo.OnTimer();
        }
    };
    TestHost straight(options), stopped(options);
    ASSERT_TRUE(open(straight, other));
    straight.korvo.ButtonStartClick();
    run(straight);
    ASSERT_EQ(straight.events.done, 1);

    ASSERT_TRUE(open(stopped, dir));
    stopped.korvo.ButtonStartClick();
    // Tick until the second generation's candidates have been sent; stop at
    // once, before their answers are read.
    korvo::SteadyClock clock;
    const double start = clock.now_seconds();
    while (stopped.korvo.answer_descriptors().empty() || stopped.korvo.state().GACounter < 2) {
        ASSERT_LT(clock.now_seconds() - start, 120.0);
        stopped.launcher.wait_any(stopped.korvo.running_children(), 100, stopped.korvo.answer_descriptors());
        stopped.korvo.OnTimer();
    }
    stopped.korvo.ButtonStopClick();
    EXPECT_FALSE(stopped.korvo.busy());
    EXPECT_TRUE(stopped.korvo.answer_descriptors().empty());
    EXPECT_FALSE(exists(dir / "FEM/.serve"));
    stopped.korvo.ButtonContinueClick();
    run(stopped);
    ASSERT_EQ(stopped.events.done, 1);
    for (const char* file : {"GA/triax.DAT", "GA/triax.best.txt", "GA/triax.statistics.txt", "GA/triax.DORN"})
        EXPECT_EQ(read_file(dir / file), read_file(other / file)) << file;
}

} // namespace
