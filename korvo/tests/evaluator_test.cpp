// The evaluator that every solver run goes through: candidates taken back in
// the order they were submitted whatever the number of jobs, each scored
// against the closed form of the stand-in solver's curve, failures returned
// as values, and the cap on runs at once (real processes of the stand-in
// solver in job folders).
#include "evaluator.h"
#include "loop_fixture.h"
#include "posix_platform.h"
#include "series_tests.h"
#include "simulated_results.h"
#include "test_kind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using korvo::CandidateResult;
using korvo::Evaluator;
using korvo::EvaluatorOptions;
using korvo::ParameterSet;

// The stand-in answers q = A e1 / (B + e1) with A and B the second and third
// material values; the measured test is that curve for A = 100, B = 1.
ParameterSet candidate(double a, double b) {
    ParameterSet values{2.0, a,   b,    0.0, 25.0, 5.0, 0.5, 1.5, 36.0,
                        0.5, 1.5, 10.0, 6.0, 30.0, 6.0, 2.0, 0.3, 3.0};
    return values;
}

// The objective of a total-stress analysis of the ten measured rows in closed
// form: per row the deviator error dq and the stress-ratio error dq / s3,
// raw = sqrt(sum (dq^2 + (dq/100)^2)) / (2 * 10), objective 1 / raw.
double closed_form_objective(double a, double b) {
    double sum = 0.0;
    for (int k = 1; k <= 10; ++k) {
        const double e1 = 0.5 * k;
        const double dq = a * e1 / (b + e1) - 100.0 * e1 / (1.0 + e1);
        sum += dq * dq * (1.0 + 1e-4);
    }
    return 1.0 / (std::sqrt(sum) / 20.0);
}

class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (value != nullptr) setenv(name, value, 1);
    }
    ~ScopedEnvironment() { unsetenv(name_); }

  private:
    const char* name_;
};

struct Bench {
    korvo_test::LoopFolder folder{1};
    std::vector<korvo::SeriesTest> tests =
        korvo::load_series({folder.exp()}, {folder.fem()}, folder.ga(), false);
    korvo::SteadyClock clock;
    korvo::PosixProcessLauncher launcher{true};
    std::vector<std::string> notes;
    std::unique_ptr<Evaluator> make(int jobs, double timeout = 0.0) {
        EvaluatorOptions options;
        options.jobs = jobs;
        options.timeout_seconds = timeout;
        auto evaluator = std::make_unique<Evaluator>(
            launcher, clock, options, [this](const std::string& text) { notes.push_back(text); });
        evaluator->set_tests(korvo::states_of(tests));
        return evaluator;
    }
};

TEST(Evaluator, TakesCandidatesInSubmissionOrderScoredAsTheClosedFormForAnyNumberOfJobs) {
    const std::vector<std::pair<double, double>> ab = {{120, 1}, {100, 1}, {80, 1.5}, {140, 0.6}, {60, 2}};
    std::vector<double> first_objectives;
    for (int jobs : {1, 2, 5}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        Bench bench;
        auto evaluator = bench.make(jobs);
        std::vector<std::size_t> ids;
        for (std::size_t c = 0; c < ab.size(); ++c)
            ids.push_back(evaluator->submit(candidate(ab[c].first, ab[c].second), static_cast<int>(c) + 1,
                                            "candidate " + std::to_string(c + 1)));
        std::vector<double> objectives;
        for (std::size_t c = 0; c < ab.size(); ++c) {
            const std::optional<CandidateResult> result = evaluator->wait_next();
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(result->id, ids[c]);
            EXPECT_EQ(result->slot, static_cast<int>(c) + 1);
            ASSERT_EQ(result->troubles.size(), 1u);
            EXPECT_EQ(result->troubles[0], "");
            // Each run worked in a folder of its own under FEM/.jobs/.
            EXPECT_NE(result->folders[0].find("/FEM/.jobs/" + std::to_string(c + 1) + "/"),
                      std::string::npos);
            objectives.push_back(result->objective);
            if (ab[c].first == 100 && ab[c].second == 1) {
                // The measured curve itself: no error left.
                EXPECT_GT(result->objective, 1e3);
            } else {
                EXPECT_NEAR(result->objective, closed_form_objective(ab[c].first, ab[c].second),
                            2e-3 * closed_form_objective(ab[c].first, ab[c].second));
            }
        }
        EXPECT_FALSE(evaluator->wait_next().has_value()); // nothing left
        EXPECT_EQ(evaluator->pending(), 0u);
        if (first_objectives.empty()) first_objectives = objectives;
        EXPECT_EQ(objectives, first_objectives); // to the bit, whatever the jobs
        // The last candidate taken leaves its curves in the test's state.
        EXPECT_EQ(bench.tests.front().state->maxResults, 10);
        evaluator->remove_job_folders();
        EXPECT_FALSE(std::filesystem::exists(bench.folder.dir / "FEM/.jobs"));
    }
}

TEST(Evaluator, FailedRunsComeBackAsValuesThatNameTheCandidateAndWhy) {
    struct Case {
        const char* what;
        const char* variable;
        const char* value;
        double timeout;
        const char* expected;
    };
    const Case cases[] = {
        {"non-zero exit", "STAND_IN_EXIT_CODE", "3", 0.0, "exit status 3"},
        {"no outputs", "STAND_IN_NO_OUTPUT", "1", 0.0, "exit status 253 (-3): \"Error in MSH reading"},
        {"over time", "STAND_IN_SLEEP_SECONDS", "30", 0.3, "the solver ran longer than 0.3 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedEnvironment environment(c.variable, c.value);
        Bench bench;
        auto evaluator = bench.make(2, c.timeout);
        evaluator->submit(candidate(100, 1), 1, "generation 4, candidate 1");
        evaluator->submit(candidate(120, 1), 2, "generation 4, candidate 2");
        for (int k = 1; k <= 2; ++k) {
            const std::optional<CandidateResult> result = evaluator->wait_next();
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(result->objective, 0.0);
            ASSERT_EQ(result->troubles.size(), 1u);
            const std::string& trouble = result->troubles[0];
            EXPECT_EQ(trouble.rfind("generation 4, candidate " + std::to_string(k), 0), 0u) << trouble;
            EXPECT_NE(trouble.find(c.expected), std::string::npos) << trouble;
        }
        EXPECT_TRUE(evaluator->children().empty());
    }
}

TEST(Evaluator, PollStartsNoMoreRunsThanJobsAndTakeWaitsForNothing) {
    const ScopedEnvironment environment("STAND_IN_SLEEP_SECONDS", "2");
    Bench bench;
    auto evaluator = bench.make(2);
    for (int c = 1; c <= 3; ++c) evaluator->submit(candidate(100, 1), c, "candidate " + std::to_string(c));
    evaluator->poll();
    EXPECT_EQ(evaluator->children().size(), 2u);
    EXPECT_TRUE(evaluator->busy());
    EXPECT_FALSE(evaluator->take().has_value()); // the runs are under way: nothing to take yet
    EXPECT_EQ(evaluator->pending(), 3u);
    // A stop ends them and forgets the queue.
    evaluator->stop();
    EXPECT_TRUE(evaluator->children().empty());
    EXPECT_EQ(evaluator->pending(), 0u);
    EXPECT_FALSE(evaluator->busy());
}

TEST(Evaluator, RunsInPlaceGoOneAtATimeInFemAndAreScoredAsInJobFolders) {
    const ScopedEnvironment environment("STAND_IN_SLEEP_SECONDS", "1");
    Bench bench;
    auto evaluator = bench.make(3);
    evaluator->options().in_place = true;
    evaluator->submit(candidate(120, 1), 1, "candidate 1");
    evaluator->submit(candidate(80, 1.5), 2, "candidate 2");
    evaluator->poll();
    // One run at a time, whatever the jobs: the runs share FEM/.
    EXPECT_EQ(evaluator->children().size(), 1u);
    EXPECT_EQ(evaluator->slot_under_way(), 1);
    for (const auto& [a, b] : {std::pair<double, double>{120, 1}, {80, 1.5}}) {
        const std::optional<CandidateResult> result = evaluator->wait_next();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->troubles[0], "");
        EXPECT_EQ(result->folders[0], bench.folder.dir / "FEM/");
        EXPECT_NEAR(result->objective, closed_form_objective(a, b), 2e-3 * closed_form_objective(a, b));
    }
    // The trial input of the last run is FEM/tx.INP itself; no job folder.
    EXPECT_NE(korvo_test::read_file(bench.folder.fem()).find("80.000"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(bench.folder.dir / "FEM/.jobs"));
}

TEST(Evaluator, ASolverThatDoesNotServeRunsAsProcessesAfterANote) {
    Bench bench;
    EvaluatorOptions options;
    options.jobs = 2;
    options.serve = true;
    Evaluator evaluator(bench.launcher, bench.clock, options,
                        [&](const std::string& text) { bench.notes.push_back(text); });
    evaluator.set_tests(korvo::states_of(bench.tests));
    evaluator.probe_servers();
    EXPECT_FALSE(evaluator.serving());
    ASSERT_EQ(bench.notes.size(), 1u);
    EXPECT_NE(bench.notes[0].find("each candidate runs as a solver process of its own"), std::string::npos);
    evaluator.submit(candidate(120, 1), 1, "candidate 1");
    const std::optional<CandidateResult> result = evaluator.wait_next();
    ASSERT_TRUE(result.has_value());
    EXPECT_NEAR(result->objective, closed_form_objective(120, 1), 2e-3 * closed_form_objective(120, 1));
}

// A stand-in kind of test, as a new kind's file in the problem part writes
// it: only the deviator is compared, pair by pair.
korvo::TestResiduals deviator_only(const korvo::KorvoState& s) {
    korvo::TestResiduals test;
    test.pairing = korvo::compute_objective(s);
    test.quantities = 1;
    test.simulated_rows = s.maxResults;
    if (!test.pairing.scored || test.pairing.non_finite) return test;
    double sum = 0.0;
    for (int m = 0; m < test.pairing.pair_count; ++m) {
        const korvo::ResultPair& pair = test.pairing.pairs[static_cast<std::size_t>(m)];
        const double d = s.Results[static_cast<std::size_t>(pair.simulated)][8] -
                         s.Data[static_cast<std::size_t>(pair.experimental)][15];
        test.residuals.push_back(d);
        sum += d * d;
    }
    test.raw = std::sqrt(sum) / s.maxResults;
    test.failed = !std::isfinite(test.raw);
    return test;
}

TEST(Evaluator, ANewKindOfTestIsScoredByItsOwnResidualsWithNothingChangedInTheEvaluator) {
    const int kind = korvo::add_test_kind({"deviator only", &deviator_only});
    ASSERT_GT(kind, korvo::triaxial_test_kind);
    EXPECT_STREQ(korvo::test_kind(kind).name, "deviator only");
    for (const bool stand_in : {false, true}) {
        SCOPED_TRACE(stand_in ? "stand-in kind" : "triaxial");
        Bench bench;
        if (stand_in) bench.tests.front().state->TestKind = kind;
        auto evaluator = bench.make(2);
        evaluator->submit(candidate(120, 1), 1, "candidate 1");
        const std::optional<CandidateResult> result = evaluator->wait_next();
        ASSERT_TRUE(result.has_value());
        ASSERT_EQ(result->residuals.size(), 1u);
        // Closed forms: the deviator alone, raw = sqrt(sum dq^2) / 10; the
        // triaxial test adds the stress ratio, raw = sqrt(sum dq^2 (1 + 1e-4)) / 20.
        double sum = 0.0;
        for (int k = 1; k <= 10; ++k) {
            const double e1 = 0.5 * k, dq = 120.0 * e1 / (1.0 + e1) - 100.0 * e1 / (1.0 + e1);
            sum += dq * dq;
        }
        const double expected = stand_in ? 10.0 / std::sqrt(sum) : closed_form_objective(120, 1);
        EXPECT_NEAR(result->objective, expected, 2e-3 * expected);
        EXPECT_EQ(result->residuals[0].quantities, stand_in ? 1 : 2);
        EXPECT_EQ(result->residuals[0].residuals.size(), stand_in ? 10u : 20u);
    }
}

} // namespace
