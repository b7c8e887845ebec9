// The bounded least-squares polish on small analytic problems whose minimum
// is known in closed form: no simulator is needed, the "simulation" is the
// residual formula itself.
#include "least_squares_polish.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>

namespace korvo {
namespace {

// Exponential decay y = a exp(b x) sampled at 12 points, split into two
// blocks as two tests would be.
struct DecayData {
    std::vector<double> x, y;
    DecayData(double a, double b, double noise) {
        std::mt19937 random(11);
        std::normal_distribution<double> normal(0.0, 1.0);
        for (int i = 0; i < 12; ++i) {
            x.push_back(0.25 * i);
            y.push_back(a * std::exp(b * x.back()) + noise * normal(random));
        }
    }
};

struct EvaluatorLog {
    int calls = 0, points = 0, largest_call = 0;
    bool off_resolution = false;
};

PointEvaluator decay_evaluator(const DecayData& data, double resolution, EvaluatorLog& log) {
    return [&data, resolution, &log](const std::vector<std::vector<double>>& points) {
        ++log.calls;
        log.points += static_cast<int>(points.size());
        log.largest_call = std::max(log.largest_call, static_cast<int>(points.size()));
        std::vector<PointResiduals> out;
        for (const std::vector<double>& v : points) {
            for (double value : v) {
                const double units = value / resolution;
                if (std::fabs(units - std::round(units)) > 1e-6) log.off_resolution = true;
            }
            PointResiduals r;
            r.ok = true;
            r.blocks.resize(2);
            for (std::size_t i = 0; i < data.x.size(); ++i)
                r.blocks[i < 5 ? 0 : 1].push_back(v[0] * std::exp(v[1] * data.x[i]) - data.y[i]);
            out.push_back(r);
        }
        return out;
    };
}

struct BoundCase {
    const char* name;
    double b_lower, b_upper;
    bool dogleg;
};

// Test names carry the case; this keeps the raw bytes out of ctest's listing.
void PrintTo(const BoundCase& c, std::ostream* out) {
    *out << c.name;
}

class PolishOnDecay : public ::testing::TestWithParam<BoundCase> {};

// Inside the bounds the exact data give back a = 2, b = -0.5. With the upper
// bound of b at -0.6 the constrained minimum lies on it, b = -0.6, and a is
// then the linear least-squares value sum y e^(bx) / sum e^(2bx).
TEST_P(PolishOnDecay, FindsTheMinimumInsideOrOnTheBound) {
    const BoundCase c = GetParam();
    const DecayData data(2.0, -0.5, 0.0);
    EvaluatorLog log;
    PolishSettings settings;
    settings.resolution = 1e-5;
    settings.max_points = 200;
    settings.max_iterations = 50;
    settings.function_tolerance = 1e-12;
    settings.dogleg = c.dogleg;
    const std::vector<PolishParameter> parameters = {{"a", 1.2, 0.0, 5.0}, {"b", -1.5, c.b_lower, c.b_upper}};
    const PolishResult result =
        polish_least_squares(parameters, decay_evaluator(data, settings.resolution, log), settings, {});
    ASSERT_TRUE(result.ran) << result.termination;
    double expected_b = std::clamp(-0.5, c.b_lower, c.b_upper), top = 0.0, bottom = 0.0;
    for (std::size_t i = 0; i < data.x.size(); ++i) {
        top += data.y[i] * std::exp(expected_b * data.x[i]);
        bottom += std::exp(2.0 * expected_b * data.x[i]);
    }
    const double expected_a = top / bottom;
    EXPECT_NEAR(result.values[0], expected_a, 2e-3) << result.termination;
    EXPECT_NEAR(result.values[1], expected_b, 2e-3) << result.termination << " a " << result.values[0];
    EXPECT_LE(result.values[1], c.b_upper + 1e-12);
    double least = 0.0; // the cost at the expected minimum
    for (std::size_t i = 0; i < data.x.size(); ++i) {
        const double r = expected_a * std::exp(expected_b * data.x[i]) - data.y[i];
        least += 0.5 * r * r;
    }
    EXPECT_LT(result.cost, least + 1e-6 * result.start_cost);
    EXPECT_FALSE(log.off_resolution);
    EXPECT_EQ(result.points, log.points);
    // The start and its two neighbours go together, side by side.
    EXPECT_EQ(log.largest_call, 3);
}

INSTANTIATE_TEST_SUITE_P(Bounds, PolishOnDecay,
                         ::testing::Values(BoundCase{"inside_lm", -2.0, 0.0, false},
                                           BoundCase{"inside_dogleg", -2.0, 0.0, true},
                                           BoundCase{"on_upper_bound_lm", -2.0, -0.6, false},
                                           BoundCase{"on_upper_bound_dogleg", -2.0, -0.6, true}),
                         [](const ::testing::TestParamInfo<BoundCase>& info) { return info.param.name; });

// A straight line y = c0 + c1 x with noise: the covariance the library gives
// must be the textbook s^2 (X'X)^-1 with s^2 = r'r / (m - 2).
TEST(Polish, CovarianceOfAStraightLineIsTheTextbookOne) {
    std::vector<double> x, y;
    std::mt19937 random(5);
    std::normal_distribution<double> normal(0.0, 0.3);
    for (int i = 0; i < 20; ++i) {
        x.push_back(i);
        y.push_back(1.5 + 0.25 * i + normal(random));
    }
    PointEvaluator line = [&](const std::vector<std::vector<double>>& points) {
        std::vector<PointResiduals> out;
        for (const std::vector<double>& v : points) {
            PointResiduals r;
            r.ok = true;
            r.blocks.resize(1);
            for (std::size_t i = 0; i < x.size(); ++i) r.blocks[0].push_back(v[0] + v[1] * x[i] - y[i]);
            out.push_back(r);
        }
        return out;
    };
    PolishSettings settings;
    settings.resolution = 1e-7;
    settings.max_points = 100;
    settings.function_tolerance = 1e-14;
    const PolishResult result =
        polish_least_squares({{"c0", 0.0, -5.0, 5.0}, {"c1", 0.0, -1.0, 1.0}}, line, settings, {});
    ASSERT_EQ(result.covariance.size(), 4u);
    double sx = 0, sxx = 0, sy = 0, sxy = 0;
    const double m = static_cast<double>(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sxx += x[i] * x[i];
        sy += y[i];
        sxy += x[i] * y[i];
    }
    const double det = m * sxx - sx * sx;
    const double slope = (m * sxy - sx * sy) / det, intercept = (sy - slope * sx) / m;
    EXPECT_NEAR(result.values[0], intercept, 1e-5);
    EXPECT_NEAR(result.values[1], slope, 1e-6);
    double squares = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double r = intercept + slope * x[i] - y[i];
        squares += r * r;
    }
    const double s2 = squares / (m - 2.0);
    EXPECT_NEAR(result.covariance[0], s2 * sxx / det, 1e-3 * s2 * sxx / det);
    EXPECT_NEAR(result.covariance[3], s2 * m / det, 1e-3 * s2 * m / det);
    EXPECT_NEAR(result.covariance[1], -s2 * sx / det, 1e-3 * s2 * sx / det);
}

// Two parameters of which the residuals see only the sum: J'J is singular.
// The library's own warning ("Covariance matrix is near rank deficient",
// behind "Logging before InitGoogleLogging()") must not reach the terminal;
// the result says it instead.
TEST(Polish, SingularCovarianceIsReportedInTheResultNotOnTheTerminal) {
    PointEvaluator sum_only = [](const std::vector<std::vector<double>>& points) {
        std::vector<PointResiduals> out;
        for (const std::vector<double>& v : points) {
            PointResiduals r;
            r.ok = true;
            r.blocks.resize(1);
            for (int i = 0; i < 12; ++i)
                r.blocks[0].push_back((v[0] + v[1] - 1.0) * (1.0 + 0.1 * i) + 0.01 * i);
            out.push_back(r);
        }
        return out;
    };
    PolishSettings settings;
    settings.resolution = 1e-7;
    settings.max_points = 60;
    testing::internal::CaptureStderr();
    const PolishResult result =
        polish_least_squares({{"a", 0.2, -2.0, 2.0}, {"b", 0.3, -2.0, 2.0}}, sum_only, settings, {});
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(result.ran);
    EXPECT_TRUE(result.covariance_singular);
    EXPECT_TRUE(result.covariance.empty());
    EXPECT_EQ(said, "");
}

// The cap on simulations holds, and a polish that cannot simulate its start
// reports that it did not run and leaves the start values.
TEST(Polish, HonoursTheCapAndAFailedStart) {
    const DecayData data(2.0, -0.5, 0.0);
    EvaluatorLog log;
    PolishSettings settings;
    settings.resolution = 1e-5;
    settings.max_points = 10;
    const PolishResult capped =
        polish_least_squares({{"a", 1.2, 0.0, 5.0}, {"b", -1.5, -2.0, 0.0}},
                             decay_evaluator(data, settings.resolution, log), settings, {});
    EXPECT_TRUE(capped.ran);
    EXPECT_LE(log.points, 10);
    EXPECT_LT(capped.cost, capped.start_cost);

    PointEvaluator failing = [](const std::vector<std::vector<double>>& points) {
        return std::vector<PointResiduals>(points.size());
    };
    const PolishResult failed = polish_least_squares({{"a", 1.2, 0.0, 5.0}}, failing, settings, {});
    EXPECT_FALSE(failed.ran);
    ASSERT_EQ(failed.values.size(), 1u);
    EXPECT_EQ(failed.values[0], 1.2);
}

// Steps survive the simulator's resolution: with three decimals and a narrow
// range (a Poisson's ratio of 0.2 ... 0.4) every point is on the grid of
// 0.001 and the polish still moves towards the minimum.
TEST(Polish, StepsSurviveACoarseResolution) {
    std::vector<double> x = {0.0, 1.0, 2.0, 3.0};
    PointEvaluator quadratic = [&](const std::vector<std::vector<double>>& points) {
        std::vector<PointResiduals> out;
        for (const std::vector<double>& v : points) {
            PointResiduals r;
            r.ok = true;
            r.blocks.resize(1);
            for (double xi : x) r.blocks[0].push_back((v[0] - 0.3137) * (1.0 + xi));
            for (double value : v) EXPECT_NEAR(value * 1000.0, std::round(value * 1000.0), 1e-6);
            out.push_back(r);
        }
        return out;
    };
    PolishSettings settings; // resolution 0.001
    const PolishResult result = polish_least_squares({{"nu", 0.22, 0.2, 0.4}}, quadratic, settings, {});
    ASSERT_TRUE(result.ran);
    EXPECT_NEAR(result.values[0], 0.314, 0.0015);
}

// A simulator that stops on one side of a value and not the other: every
// point with a in a band beside the start fails. The forward-difference
// point of a (start 2.5, step 5 % of 0 ... 5 = 0.25) lies in the band; the
// polish takes that column from the other side and still reaches the exact
// a = 2, b = -0.5. Where both sides of a fail, a is held at its start and b
// alone is refined: the polish runs instead of giving up at its start.
TEST(Polish, AFailedDifferencePointIsTakenFromTheOtherSideOrHeld) {
    const DecayData data(2.0, -0.5, 0.0);
    struct Band {
        const char* name;
        double low, high; // |a - 2.5| in (low, high) fails
        bool a_moves;
    };
    const Band bands[] = {{"forward side fails", -1.0, -1.0, true}, {"both sides fail", 0.1, 0.4, false}};
    for (const Band& band : bands) {
        SCOPED_TRACE(band.name);
        EvaluatorLog log;
        PolishSettings settings;
        settings.resolution = 1e-5;
        settings.max_points = 400;
        settings.max_iterations = 60;
        settings.function_tolerance = 1e-12;
        const PointEvaluator exact = decay_evaluator(data, settings.resolution, log);
        const PointEvaluator fragile = [&](const std::vector<std::vector<double>>& points) {
            std::vector<PointResiduals> out = exact(points);
            for (std::size_t k = 0; k < points.size(); ++k) {
                const double a = points[k][0];
                const bool forward_band = band.low < 0.0 && a > 2.6 && a < 2.9;
                const double off = std::fabs(a - 2.5);
                if (forward_band || (off > band.low && off < band.high)) out[k] = PointResiduals{};
            }
            return out;
        };
        const PolishResult result =
            polish_least_squares({{"a", 2.5, 0.0, 5.0}, {"b", -1.0, -2.0, 0.0}}, fragile, settings, {});
        ASSERT_TRUE(result.ran) << result.termination;
        ASSERT_EQ(result.values.size(), 2u);
        EXPECT_LT(result.cost, (band.a_moves ? 1e-8 : 0.5) * result.start_cost);
        if (band.a_moves) {
            EXPECT_NEAR(result.values[0], 2.0, 1e-3);
            EXPECT_NEAR(result.values[1], -0.5, 1e-3);
        } else {
            EXPECT_EQ(result.values[0], 2.5);
            // b of least cost with a held at 2.5 lies below the true -0.5
            // (a larger a needs a faster decay).
            EXPECT_LT(result.values[1], -0.5);
        }
    }
}

// The result says whether its cap ended it: a polish of 10 points on the
// decay ends at its cap, one of 400 by its tolerance.
TEST(Polish, SaysWhetherItsCapEndedIt) {
    const DecayData data(2.0, -0.5, 0.0);
    for (const int cap : {10, 400}) {
        SCOPED_TRACE(cap);
        EvaluatorLog log;
        PolishSettings settings;
        settings.resolution = 1e-5;
        settings.max_points = cap;
        settings.max_iterations = 60;
        const PolishResult result =
            polish_least_squares({{"a", 1.2, 0.0, 5.0}, {"b", -1.5, -2.0, 0.0}},
                                 decay_evaluator(data, settings.resolution, log), settings, {});
        ASSERT_TRUE(result.ran);
        EXPECT_EQ(result.capped, cap == 10) << result.termination;
    }
}

} // namespace
} // namespace korvo
