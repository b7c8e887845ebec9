#include "joint_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double none = std::numeric_limits<double>::quiet_NaN();

korvo::JointTestFit fit(const char* label, double q_joint, double ev_joint, double q_alone, double ev_alone,
                        bool alone = true) {
    korvo::JointTestFit f;
    f.label = label;
    f.deviator_joint = q_joint;
    f.volumetric_joint = ev_joint;
    f.deviator_alone = q_alone;
    f.volumetric_alone = ev_alone;
    f.alone = alone;
    return f;
}

// The share of the joint misfit that one parameter set cannot carry is the
// joint sum of (RMS q)^2 + (RMS ev)^2 less what each test leaves alone, over
// the joint sum; tests without a fit of their own stay out of both sums.
TEST(JointSummary, ShareOfTheMisfitThatOneSetCannotCarry) {
    struct Case {
        const char* what;
        std::vector<korvo::JointTestFit> fits;
        double joint, alone;
        const char* said;
    } cases[] = {
        // 3^2 + 4^2 = 25 jointly, 1 + 0 = 1 alone: 96 % from sharing one set.
        {"one test", {fit("A", 3.0, 4.0, 1.0, 0.0)}, 25.0, 1.0, "96 % of the joint misfit"},
        // No volume change scored: the deviator alone.
        {"deviator only",
         {fit("A", 2.0, none, 2.0, none), fit("B", 4.0, none, 2.0, none)},
         20.0,
         8.0,
         "60 % of the joint misfit"},
        // B has no fit of its own: the share over A alone.
        {"one test not identified alone",
         {fit("A", 1.0, 1.0, 1.0, 1.0), fit("B", 9.0, 9.0, 0.0, 0.0, false)},
         2.0,
         2.0,
         "0 % of the joint misfit"},
    };
    for (const Case& c : cases) {
        std::vector<korvo::JointTestFit> counted;
        for (const auto& f : c.fits)
            if (f.alone) counted.push_back(f);
        EXPECT_DOUBLE_EQ(korvo::misfit_sum(counted, false), c.joint) << c.what;
        EXPECT_DOUBLE_EQ(korvo::misfit_sum(c.fits, true), c.alone) << c.what;
        const std::string text = korvo::joint_summary_text(c.fits);
        EXPECT_NE(text.find(c.said), std::string::npos) << c.what << "\n" << text;
        for (const auto& f : c.fits) EXPECT_NE(text.find("  " + f.label + " "), std::string::npos) << text;
    }
    // A test without its own fit shows dashes and the sum says it is partial.
    const std::string partial = korvo::joint_summary_text(cases[2].fits);
    EXPECT_NE(partial.find("  B         9.00         -      9.00         -\n"), std::string::npos) << partial;
    EXPECT_NE(partial.find("over the tests with a fit of their own"), std::string::npos) << partial;
}

TEST(JointSummary, WithoutAnyFitAloneSaysHowToGetOne) {
    const std::string text = korvo::joint_summary_text({fit("A", 2.5, 3.0, 0.0, 0.0, false)});
    EXPECT_NE(text.find("  A         2.50         -      3.00         -\n"), std::string::npos) << text;
    EXPECT_NE(text.find("run each test's own command"), std::string::npos) << text;
    EXPECT_EQ(text.find("% of the joint misfit"), std::string::npos) << text;
}

} // namespace
