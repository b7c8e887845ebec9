// The identifiability numerics against problems whose covariance is known in
// closed form: straight-line least squares, a parameter without influence,
// two parameters that act only through their sum.
#include "identifiability.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using korvo::ParameterRuns;
using korvo::ResidualSeries;
using korvo::Verdict;

// Residuals of a model at parameter values theta, given as a function.
using Model = std::function<std::vector<double>(const std::vector<double>&)>;

struct Range {
    const char* name;
    double min, max;
};

// Plans the steps of every parameter around `best`, evaluates the model where
// the solver would be run and analyses the result.
korvo::IdentifiabilityReport analyse(const Model& model, const std::vector<double>& best,
                                     const std::vector<Range>& ranges,
                                     const std::vector<ResidualSeries>& series) {
    std::vector<ParameterRuns> runs;
    for (std::size_t i = 0; i < best.size(); ++i) {
        ParameterRuns p;
        p.name = ranges[i].name;
        p.min = ranges[i].min;
        p.max = ranges[i].max;
        p.plan = korvo::plan_step(best[i], p.min, p.max);
        std::vector<double> at = best;
        at[i] = p.plan.lower;
        p.lower_residuals = model(at);
        p.lower_ok = !p.plan.at_lower;
        at[i] = p.plan.upper;
        p.upper_residuals = model(at);
        p.upper_ok = !p.plan.at_upper;
        runs.push_back(p);
    }
    return korvo::analyse_identifiability(model(best), series, runs);
}

// y = a + b x + e at x = 0..7, with e orthogonal to the columns 1 and x, so
// the least-squares fit is exactly (a, b) and its residuals are e.
const std::vector<double> line_noise = {1, 1, -1, -1, -1, -1, 1, 1};
std::vector<double> line_residuals(const std::vector<double>& theta) {
    std::vector<double> r;
    for (int x = 0; x < 8; ++x) {
        const double y = 2.0 + 0.5 * x + line_noise[static_cast<std::size_t>(x)];
        r.push_back(theta[0] + theta[1] * x - y);
    }
    return r;
}

TEST(Identifiability, StraightLineGivesTheClosedFormCovarianceInflatedByTheAutocorrelation) {
    const auto report = analyse(line_residuals, {2.0, 0.5}, {{"a", 0.0, 10.0}, {"b", 0.0, 2.0}}, {{0, 8, 1}});
    // s^2 = e'e / (n - 2) = 8 / 6; Sxx = sum (x - 3.5)^2 = 42;
    // var(b) = s^2 / Sxx, var(a) = s^2 (1/n + xbar^2 / Sxx).
    const double s2 = 8.0 / 6.0;
    // Lag-1 autocorrelation of e: (1 - 1 + 1 + 1 + 1 - 1 + 1) / 8 = 3/8.
    EXPECT_NEAR(report.autocorrelation, 3.0 / 8.0, 1e-12);
    const double inflation = std::sqrt((1.0 + 3.0 / 8.0) / (1.0 - 3.0 / 8.0));
    EXPECT_NEAR(report.inflation, inflation, 1e-12);
    const double se_a = std::sqrt(s2 * (1.0 / 8.0 + 3.5 * 3.5 / 42.0)) * inflation;
    const double se_b = std::sqrt(s2 / 42.0) * inflation;
    ASSERT_EQ(report.parameters.size(), 2u);
    EXPECT_NEAR(report.parameters[0].std_error, se_a, 1e-9 * se_a);
    EXPECT_NEAR(report.parameters[1].std_error, se_b, 1e-9 * se_b);
    EXPECT_NEAR(report.parameters[0].percent_of_range, 100.0 * se_a / 10.0, 1e-9);
    EXPECT_NEAR(report.parameters[1].percent_of_range, 100.0 * se_b / 2.0, 1e-9);
    // A linear model: forward and backward differences agree.
    EXPECT_NEAR(report.parameters[0].mismatch_percent, 0.0, 1e-6);
    // corr(a, b) = -xbar / sqrt(xbar^2 + Sxx / n) = -3.5 / sqrt(12.25 + 5.25) = -0.837: below the limit.
    EXPECT_TRUE(report.correlated.empty());
    EXPECT_EQ(report.parameters[0].verdict, korvo::verdict_for(100.0 * se_a / 10.0));
}

TEST(Identifiability, CovarianceOfAStraightLineWithCloselyCorrelatedParameters) {
    // x = 10..17: corr(a, b) = -13.5 / sqrt(13.5^2 + 5.25) = -0.986.
    std::vector<double> jacobian;
    for (int x = 10; x < 18; ++x) jacobian.insert(jacobian.end(), {1.0, static_cast<double>(x)});
    const auto c = korvo::least_squares_covariance(jacobian, 8, 2, 2.0);
    ASSERT_EQ(c.rank, 2);
    const double sxx = 42.0, xbar = 13.5;
    EXPECT_NEAR(c.matrix[3], 2.0 / sxx, 1e-12);
    EXPECT_NEAR(c.matrix[0], 2.0 * (1.0 / 8.0 + xbar * xbar / sxx), 1e-10);
    EXPECT_NEAR(c.matrix[1], -2.0 * xbar / sxx, 1e-10);
    EXPECT_NEAR(c.matrix[1] / std::sqrt(c.matrix[0] * c.matrix[3]),
                -xbar / std::sqrt(xbar * xbar + sxx / 8.0), 1e-12);
}

TEST(Identifiability, ParameterWithoutInfluenceIsUndeterminedAndTheOthersUnchanged) {
    auto model = [](const std::vector<double>& theta) { return line_residuals({theta[0], theta[1]}); };
    const auto report =
        analyse(model, {2.0, 0.5, 3.0}, {{"a", 0.0, 10.0}, {"b", 0.0, 2.0}, {"z", 0.0, 10.0}}, {{0, 8, 1}});
    const auto alone = analyse(line_residuals, {2.0, 0.5}, {{"a", 0.0, 10.0}, {"b", 0.0, 2.0}}, {{0, 8, 1}});
    EXPECT_EQ(report.parameters[2].verdict, Verdict::undetermined);
    EXPECT_TRUE(std::isinf(report.parameters[2].percent_of_range));
    EXPECT_FALSE(report.parameters[2].note.empty());
    EXPECT_NEAR(report.parameters[1].std_error, alone.parameters[1].std_error, 1e-12);
    EXPECT_NE(korvo::identifiability_file_text(report).find("z 3.000000E+000 inf undetermined\n"),
              std::string::npos);
}

TEST(Identifiability, ParametersActingOnlyThroughTheirSumAreUndeterminedAndCorrelated) {
    // y depends on c + d only: J'J is singular.
    auto model = [](const std::vector<double>& theta) {
        return line_residuals({theta[0] + theta[1] - 1.0, theta[2]});
    };
    const auto report =
        analyse(model, {1.5, 1.5, 0.5}, {{"c", 0.0, 10.0}, {"d", 0.0, 10.0}, {"b", 0.0, 2.0}}, {{0, 8, 1}});
    EXPECT_EQ(report.parameters[0].verdict, Verdict::undetermined);
    EXPECT_EQ(report.parameters[1].verdict, Verdict::undetermined);
    // c up and d down leaves the fit alone: r = -1.
    ASSERT_EQ(report.correlated.size(), 1u);
    EXPECT_EQ(report.correlated[0].first, 0u);
    EXPECT_EQ(report.correlated[0].second, 1u);
    // b stays estimable: its variance does not involve the unseen direction c - d.
    EXPECT_TRUE(std::isfinite(report.parameters[2].std_error));
    for (const auto& p : report.parameters) EXPECT_FALSE(std::isnan(p.percent_of_range));
    const std::string text = korvo::identifiability_file_text(report);
    EXPECT_EQ(text.substr(0, text.find('\n')), "name value std_error_percent_of_range verdict");
    EXPECT_NE(text.find("correlated c d -1.000000E+000\n"), std::string::npos) << text;
}

TEST(Identifiability, NothingToDetermineGivesUndeterminedNeverNaN) {
    // Two residuals for two parameters: no degrees of freedom left.
    auto tiny = [](const std::vector<double>& t) { return std::vector<double>{t[0] - 1.0, t[1] + 0.1}; };
    const auto few = analyse(tiny, {2.0, 0.5}, {{"a", 0.0, 10.0}, {"b", 0.0, 2.0}}, {{0, 2, 1}});
    for (const auto& p : few.parameters) {
        EXPECT_EQ(p.verdict, Verdict::undetermined);
        EXPECT_FALSE(std::isnan(p.std_error));
    }
    EXPECT_FALSE(few.note.empty());
    // A failed base run (no residuals) and a non-finite one.
    const auto none = korvo::analyse_identifiability({}, {}, {ParameterRuns{}});
    EXPECT_EQ(none.parameters[0].verdict, Verdict::undetermined);
    const auto nan = korvo::analyse_identifiability({1.0, std::nan("")}, {{0, 2, 1}}, {ParameterRuns{}});
    EXPECT_EQ(nan.parameters[0].verdict, Verdict::undetermined);
}

TEST(Identifiability, VerdictsFollowTheStandardErrorAsShareOfTheRange) {
    const struct {
        double percent;
        Verdict verdict;
    } cases[] = {{0.0, Verdict::determined},    {2.0, Verdict::determined},
                 {2.01, Verdict::fair},         {10.0, Verdict::fair},
                 {10.5, Verdict::poor},         {25.0, Verdict::poor},
                 {25.1, Verdict::undetermined}, {INFINITY, Verdict::undetermined},
                 {NAN, Verdict::undetermined}};
    for (const auto& c : cases) EXPECT_EQ(korvo::verdict_for(c.percent), c.verdict) << c.percent;
    EXPECT_STREQ(korvo::verdict_name(Verdict::fair), "fair");
}

TEST(Identifiability, StepsStayInsideTheRangeSurviveThreeDecimalsAndAreCappedByTheValue) {
    const struct {
        double value, min, max;
        double lower, upper;
        bool at_lower, at_upper;
    } cases[] = {
        // 2 % of the value (0.8) below 5 % of the range (3).
        {40.0, 20.0, 80.0, 39.2, 40.8, false, false},
        // 5 % of a narrow range (0.075) below 2 % of the value (0.2).
        {10.0, 9.0, 10.5, 9.925, 10.075, false, false},
        // A narrow range of nu: 1 % of it (0.0002) would vanish in three decimals.
        {0.3, 0.29, 0.31, 0.298, 0.302, false, false},
        // A cohesion of 0 at its lower bound: forward only, a tenth of the range sets the size.
        {0.0, 0.0, 50.0, 0.0, 0.1, true, false},
        // Close to the upper bound (5 % of the range, 0.85, below 2 % of the
        // value): the forward step is cut at the bound.
        {44.95, 28.0, 45.0, 44.1, 45.0, false, false},
        {45.0, 28.0, 45.0, 44.15, 45.0, false, true},
    };
    for (const auto& c : cases) {
        const korvo::StepPlan plan = korvo::plan_step(c.value, c.min, c.max);
        EXPECT_TRUE(plan.usable) << c.value;
        EXPECT_NEAR(plan.lower, c.lower, 1e-9) << c.value;
        EXPECT_NEAR(plan.upper, c.upper, 1e-9) << c.value;
        EXPECT_EQ(plan.at_lower, c.at_lower) << c.value;
        EXPECT_EQ(plan.at_upper, c.at_upper) << c.value;
        EXPECT_GE(plan.lower, c.min);
        EXPECT_LE(plan.upper, c.max);
        // What the trial input writes ("%12.3f") is what the difference uses.
        EXPECT_NEAR(plan.lower, korvo::round_to_trial_input(plan.lower), 1e-12);
    }
    EXPECT_FALSE(korvo::plan_step(0.3, 0.3, 0.3).usable);
    EXPECT_FALSE(korvo::plan_step(0.3, 0.3, 0.3004).usable);
}

TEST(Identifiability, ValueAtABoundIsFlaggedAndDifferencedOneSided) {
    const auto report =
        analyse(line_residuals, {0.0 + 2.0, 0.5}, {{"a", 2.0, 10.0}, {"b", 0.0, 2.0}}, {{0, 8, 1}});
    EXPECT_TRUE(report.parameters[0].at_bound);
    EXPECT_FALSE(report.parameters[1].at_bound);
    EXPECT_LT(report.parameters[0].mismatch_percent, 0.0); // one-sided: no mismatch to report
    const double se_a = std::sqrt(8.0 / 6.0 * (1.0 / 8.0 + 3.5 * 3.5 / 42.0)) * report.inflation;
    EXPECT_NEAR(report.parameters[0].std_error, se_a, 1e-9);
    EXPECT_NE(korvo::identifiability_table(report).find("at a bound"), std::string::npos);
}

TEST(Identifiability, AutocorrelationIsTakenAlongEachCurveAndQuantity) {
    // Two quantities interleaved (stride 2) over two tests: the deviator
    // differences are smooth along the curve, the ratio differences alternate.
    const std::vector<double> r = {1, 1, 1, -1, 1, 1, 1, -1, /* test 2 */ 2, 0, 2, 0};
    const std::vector<ResidualSeries> series = {{0, 4, 2}, {1, 4, 2}, {8, 2, 2}, {9, 2, 2}};
    // Lagged products: 1 + 1 + 1 (deviator), -1 - 1 - 1 (ratio), 2 * 2 (test 2).
    const double lagged = (1 + 1 + 1) + (1 * -1 + -1 * 1 + 1 * -1) + 4;
    const double squares = 8 + 8;
    EXPECT_NEAR(korvo::lag1_autocorrelation(r, series), lagged / squares, 1e-12);
    EXPECT_EQ(korvo::autocorrelation_inflation(-0.5), 1.0);
    EXPECT_NEAR(korvo::autocorrelation_inflation(0.8), 3.0, 1e-12);
    EXPECT_TRUE(std::isfinite(korvo::autocorrelation_inflation(1.0)));
}

} // namespace

namespace {

// One parameter of range 0 ... 10 with a local standard error of `percent` %
// of the range (as analysed, inflated by `inflation`), weighed against
// starts given as (objective, value).
struct WeighCase {
    const char* what;
    double autocorrelation, inflation, percent;
    std::vector<std::pair<double, double>> starts;
    Verdict expected;
    double expected_percent, expected_spread;
};

class WeighStarts : public ::testing::TestWithParam<WeighCase> {};

TEST_P(WeighStarts, VerdictRestsOnTheSpreadAndOnTheUninflatedErrorWhenMisfitDominates) {
    const WeighCase c = GetParam();
    korvo::IdentifiabilityReport report;
    report.residual_count = 100;
    report.autocorrelation = c.autocorrelation;
    report.inflation = c.inflation;
    korvo::ParameterFinding f;
    f.name = "phip";
    f.value = 5.0;
    f.percent_of_range = c.percent;
    f.std_error = c.percent / 10.0; // range 10
    f.verdict = korvo::verdict_for(c.percent);
    report.parameters.push_back(f);
    std::vector<korvo::StartValues> starts;
    for (const auto& [objective, value] : c.starts) starts.push_back({objective, {value}});
    korvo::weigh_starts_and_misfit(report, starts, {{0.0, 10.0}}, 3.5);
    const korvo::ParameterFinding& out = report.parameters.front();
    EXPECT_EQ(out.verdict, c.expected) << c.what;
    EXPECT_NEAR(out.percent_of_range, c.expected_percent, 1e-9) << c.what;
    EXPECT_NEAR(out.spread_percent, c.expected_spread, 1e-9) << c.what;
    EXPECT_EQ(report.misfit_dominated, c.autocorrelation >= korvo::misfit_autocorrelation) << c.what;
    const std::string table = korvo::identifiability_table(report);
    EXPECT_EQ(table.find("cannot follow this curve closer than 3.5 %") != std::string::npos,
              report.misfit_dominated)
        << table;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WeighStarts,
    ::testing::Values(
        WeighCase{
            "noise, starts agree", 0.0, 1.0, 1.0, {{10.0, 5.0}, {9.9, 5.1}}, Verdict::determined, 1.0, 1.0},
        WeighCase{"noise, starts disagree",
                  0.0,
                  1.0,
                  1.0,
                  {{10.0, 5.0}, {9.9, 8.0}},
                  Verdict::undetermined,
                  1.0,
                  30.0},
        WeighCase{"noise, one search", 0.0, 1.0, 1.0, {}, Verdict::determined, 1.0, -1.0},
        // A start beyond the tolerance of the best objective found another
        // fit and does not count.
        WeighCase{"a worse start is left out",
                  0.0,
                  1.0,
                  1.0,
                  {{10.0, 5.0}, {9.9, 5.1}, {10.0 * (1.0 - korvo::start_tolerance_share) - 0.05, 9.0}},
                  Verdict::determined,
                  1.0,
                  1.0},
        // Misfit: the x8 inflation is taken off, the spread decides.
        WeighCase{"misfit, starts agree",
                  0.97,
                  8.0,
                  12.0,
                  {{10.0, 5.0}, {9.95, 5.05}},
                  Verdict::determined,
                  1.5,
                  0.5},
        WeighCase{
            "misfit, starts disagree", 0.97, 8.0, 12.0, {{10.0, 5.0}, {9.95, 5.6}}, Verdict::fair, 1.5, 6.0},
        WeighCase{"misfit, one search", 0.97, 8.0, 12.0, {}, Verdict::fair, 1.5, -1.0}),
    [](const ::testing::TestParamInfo<WeighCase>& info) { return "case" + std::to_string(info.index); });

} // namespace

namespace {

// A profile over a range 0 .. 10 with the best value 5 (objective 10): the
// values whose re-fitted objective comes within the tolerance span what the
// data leave open, and the verdict is never better than that span allows.
TEST(WeighProfile, ValuesThatFitAsWellSpanWhatTheDataLeaveOpen) {
    const double tolerance = korvo::start_tolerance_share;
    const double near = 10.0 * (1.0 - tolerance / 2.0); // within the tolerance
    const double off = 10.0 * (1.0 - 2.0 * tolerance);  // beyond it
    struct Case {
        const char* what;
        std::vector<double> objectives; // at 0, 2.5, 5, 7.5, 10
        Verdict local, expected;
        const char* span;
    } cases[] = {
        {"a sharp profile keeps the local verdict",
         {1.0, off, 10.0, off, 2.0},
         Verdict::determined,
         Verdict::determined,
         "from 5.000 to 5.000 (0 % of the range)"},
        {"a neighbour as good widens it",
         {1.0, near, 10.0, off, 2.0},
         Verdict::determined,
         Verdict::poor,
         "from 2.500 to 5.000 (25 % of the range)"},
        {"a flat profile",
         {near, near, 10.0, near, near},
         Verdict::fair,
         Verdict::undetermined,
         "from 0.000 to 10.000 (100 % of the range)"},
        {"never better than the local verdict",
         {1.0, off, 10.0, off, 2.0},
         Verdict::undetermined,
         Verdict::undetermined,
         "(0 % of the range)"},
    };
    for (const Case& c : cases) {
        korvo::ParameterFinding f;
        f.name = "phir";
        f.value = 5.0;
        f.verdict = c.local;
        std::vector<korvo::ProfilePoint> profile;
        for (std::size_t k = 0; k < c.objectives.size(); ++k) profile.push_back({2.5 * k, c.objectives[k]});
        korvo::weigh_profile(f, profile, 10.0, 10.0);
        EXPECT_EQ(f.verdict, c.expected) << c.what;
        EXPECT_NE(f.note.find(c.span), std::string::npos) << c.what << ": " << f.note;
    }
}

} // namespace
