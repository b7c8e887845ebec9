// A cohesionless specimen loaded from zero stress: its first plastic update
// starts at the apex of the Mohr-Coulomb cone, where the deviatoric direction
// is undefined. A lateral pressure grows with the load factor to 100 kPa while
// the top is pushed down 6 %; the friction angle hardens from 20 to 35
// degrees, holds, and softens to 25 degrees. The hardening parameter grows by
// the plastic multiplier, so both Newton-Raphson procedures must mobilise the
// same friction angle, step by step, as the viscoplastic procedure, whose
// points never start a plastic update at the apex.
#include "triaxial_run.h"

#include <algorithm>

namespace {

using namespace triaxial;

constexpr int steps = 50;
constexpr double pi = 3.14159265358979323846;

setup apex_setup(int ViscoFlag, int DEPuse) {
    setup s;
    material& m = s.mat;
    m.c0 = m.cp = m.cr = 0.0;
    m.phi0 = 20.0;
    m.phip = 35.0;
    m.phir = 25.0;
    m.kf1 = 1.0; // percent of kappa
    m.kf2 = 2.0;
    m.kf3 = 4.0;
    s.ConsStress = 0.0;
    s.lateral_pressure = 100.0;
    s.ViscoFlag = ViscoFlag;
    s.DEPuse = DEPuse;
    s.ErrTol = 1.0e-6;
    s.ITmax = 300;
    s.ViolCrit = 1.0;
    s.dLoad = 1.0 / steps;
    s.top_displacement_per_step = -0.06 * height / steps;
    return s;
}

// Mobilised friction angle of a point (degrees), from its principal
// stresses in compression: sin(phi_m) = (s1 - s3) / (s1 + s3).
double mobilised_angle(const point_state& p) {
    const double s1 = -p.stress[1], s3 = -p.stress[0];
    return std::asin((s1 - s3) / (s1 + s3)) * 180.0 / pi;
}

// Mobilised angle of every point after every load step of a run.
std::vector<std::vector<double>> angles_of_run(const setup& s, std::vector<double>* hardening_at_end) {
    fs::path dir;
    const run_result r = run(s, dir);
    EXPECT_EQ(r.exit_code, 0) << r.console;
    std::vector<std::vector<double>> angles;
    for (int i = 1; i <= steps; ++i) {
        const std::vector<point_state> points = read_points(report_path(dir, 1 + i));
        std::vector<double> a;
        for (const point_state& p : points) a.push_back(mobilised_angle(p));
        angles.push_back(a);
        if (i == steps && hardening_at_end != nullptr)
            for (const point_state& p : points) hardening_at_end->push_back(p.hardening);
    }
    return angles;
}

struct procedure {
    const char* name;
    int DEPuse;
};

class ApexStart : public ::testing::TestWithParam<procedure> {};

TEST_P(ApexStart, NewtonRaphsonMobilisesTheViscoplasticFrictionAngle) {
    // VpStepOpt 0 lets the viscoplastic points follow the hardening curve
    // without the lag of the unit pseudo-time step.
    setup viscoplastic = apex_setup(1, 0);
    viscoplastic.VpStepOpt = 0;
    const std::vector<std::vector<double>> reference = angles_of_run(viscoplastic, nullptr);
    std::vector<double> hardening;
    const std::vector<std::vector<double>> angles =
        angles_of_run(apex_setup(0, GetParam().DEPuse), &hardening);
    ASSERT_EQ(angles.size(), reference.size());
    double peak = 0.0;
    for (std::size_t i = 0; i < angles.size(); ++i) {
        ASSERT_EQ(angles[i].size(), reference[i].size());
        for (std::size_t g = 0; g < angles[i].size(); ++g) {
            EXPECT_NEAR(angles[i][g], reference[i][g], 1.0) << "step " << i + 1 << " point " << g;
            peak = std::max(peak, angles[i][g]);
        }
    }
    // The law itself: the peak of 35 degrees is reached, the residual 25 at the end.
    EXPECT_NEAR(peak, 35.0, 0.5);
    for (double a : angles.back()) EXPECT_NEAR(a, 25.0, 0.5);
    for (double k : hardening) {
        EXPECT_TRUE(std::isfinite(k));
        EXPECT_GE(k, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Stiffness, ApexStart,
                         ::testing::Values(procedure{"Constant", 0}, procedure{"Tangent", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
