// An unconfined compression test of the one-element specimen from end to end
// with both Newton-Raphson procedures. With no initial stress the internal
// forces balance the applied load alone, so the equilibrium check holds from
// the first step. The checks read the last increment report.
#include "triaxial_run.h"

namespace {

using namespace triaxial;

struct procedure {
    const char* name;
    int DEPuse;
};

class NewtonRaphsonTriaxial : public ::testing::TestWithParam<procedure> {
  protected:
    setup s;
    fs::path dir;
    run_result result;

    void SetUp() override {
        s.ViscoFlag = 0;
        s.DEPuse = GetParam().DEPuse;
        s.ConsStress = 0.0;
        s.ErrTol = 1.0e-6;
        s.ITmax = 200;
        s.ViolCrit = 1.0;
        s.CollapseErr = 1.0;
    }
    report_state last_report(int increments) {
        EXPECT_EQ(result.exit_code, 0) << result.console;
        EXPECT_TRUE(fs::exists(report_path(dir, increments)));
        EXPECT_FALSE(fs::exists(report_path(dir, increments + 1)));
        return read_report(report_path(dir, increments));
    }
};

TEST_P(NewtonRaphsonTriaxial, ElasticAxialLoadGivesYoungsModulusAndPoissonsRatio) {
    s.mat.c0 = s.mat.cp = s.mat.cr = 1.0e4; // never yields
    s.dLoad = 0.25;
    s.top_pressure = 100.0;
    s.top_displacement_per_step = 20.0; // top free, loaded
    result = run(s, dir);
    const report_state r = last_report(1 + 4);
    const double eps_a = -r.uz[top_corner] / height;
    const double eps_r = r.ur[top_corner] / radius;
    const double q = -r.stress[0][1];
    EXPECT_NEAR(q, s.top_pressure, 1e-3 * s.top_pressure) << "consistent top loads";
    EXPECT_NEAR(q / eps_a, 1000.0 * s.mat.E, 1e-3 * 1000.0 * s.mat.E);
    EXPECT_NEAR(eps_r / eps_a, s.mat.nu, 1e-3 * s.mat.nu);
    EXPECT_EQ(result.console.find("System collapsed!"), std::string::npos);
}

TEST_P(NewtonRaphsonTriaxial, PrescribedShorteningReachesMohrCoulombStrength) {
    s.dLoad = 0.05; // 20 steps of 0.1 % axial strain
    s.top_displacement_per_step = -7.6e-5;
    result = run(s, dir);
    const report_state r = last_report(1 + 20);
    EXPECT_NEAR(-r.uz[top_corner] / height, 0.02, 1e-12) << "moved once per step, not per iteration";
    const double qf = failure_deviator(0.0, s.mat.c0, s.mat.phi0);
    for (int g = 0; g < 9; ++g) {
        EXPECT_NEAR(r.stress[g][0] - r.stress[g][1], qf, 0.01 * qf) << "point " << g;
        EXPECT_NEAR(r.stress[g][0], 0.0, 0.01 * qf) << "free lateral face";
    }
}

INSTANTIATE_TEST_SUITE_P(Stiffness, NewtonRaphsonTriaxial,
                         ::testing::Values(procedure{"Constant", 0}, procedure{"Tangent", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
