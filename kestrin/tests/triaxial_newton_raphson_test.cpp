// An unconfined compression test of the one-element specimen from end to end
// with both Newton-Raphson procedures. With no initial stress the internal
// forces balance the applied load alone, so the equilibrium check holds from
// the first step. The checks read the last increment report.
#include "triaxial_run.h"

#include <algorithm>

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

// A consolidated specimen: the cell pressure of ConsStress holds the initial
// stress through both stages. The geostatic stage (no self weight here) must
// leave every point at the consolidation stress, and the shearing stage of
// both Newton-Raphson procedures must follow the viscoplastic procedure's
// curve, drained and undrained, on a hardening material.
namespace consolidated {

struct nr_case {
    const char* name;
    int DEPuse;
    double Kw;
};

class ConsolidatedNewtonRaphson : public ::testing::TestWithParam<nr_case> {};

// Mean deviator and pore pressure over the points of each increment report.
struct curve_point {
    double q, u, sr, sz;
};
std::vector<curve_point> report_curve(const fs::path& dir, int increments) {
    std::vector<curve_point> c;
    for (int i = 1; i <= increments; ++i) {
        const std::vector<point_state> p = read_points(report_path(dir, i));
        curve_point m{0.0, 0.0, 0.0, 0.0};
        for (const point_state& s : p) {
            m.q += (s.stress[0] - s.stress[1]) / p.size();
            m.u += s.pore_pressure / p.size();
            m.sr += s.stress[0] / p.size();
            m.sz += s.stress[1] / p.size();
        }
        c.push_back(m);
    }
    return c;
}

setup hardening_specimen(const nr_case& c) {
    setup s;
    s.mat.phi0 = 25.0;
    s.mat.phip = 35.0;
    s.mat.phir = 35.0;
    s.mat.kf1 = 0.5;
    s.mat.kf2 = 1.5;
    s.mat.kf3 = 6.0;
    s.mat.c0 = 5.0;
    s.mat.cp = s.mat.cr = 10.0;
    s.mat.kc1 = 0.5;
    s.mat.kc2 = 1.5;
    s.mat.kc3 = 6.0;
    s.mat.psif = s.mat.psir = 3.0;
    s.mat.Kw = c.Kw;
    s.ConsStress = -100.0;
    s.dLoad = 0.02; // 50 steps of 0.04 % axial strain
    s.top_displacement_per_step = -0.0004 * height;
    s.ErrTol = 1.0e-6;
    s.ITmax = 500;
    s.ViolCrit = 1.0;
    s.CollapseErr = 1.0;
    return s;
}

TEST_P(ConsolidatedNewtonRaphson, HoldsTheCellPressureAndFollowsTheViscoplasticCurve) {
    const nr_case& c = GetParam();
    setup vp = hardening_specimen(c);
    vp.ViscoFlag = 1;
    vp.VpStepOpt = 0;
    fs::path vp_dir;
    const run_result vp_run = run(vp, vp_dir, "", "_vp");
    ASSERT_EQ(vp_run.exit_code, 0) << vp_run.console;

    setup nr = hardening_specimen(c);
    nr.ViscoFlag = 0;
    nr.DEPuse = c.DEPuse;
    fs::path nr_dir;
    const run_result nr_run = run(nr, nr_dir, "", "_nr");
    ASSERT_EQ(nr_run.exit_code, 0) << nr_run.console;
    // "Total error" after each stage: the out-of-balance force against the
    // applied loads, cell pressure included, small after a converged stage.
    for (const std::string* console : {&vp_run.console, &nr_run.console}) {
        int stages = 0;
        for (size_t at = console->find("Total error: "); at != std::string::npos;
             at = console->find("Total error: ", at + 1)) {
            ++stages;
            EXPECT_LT(std::stod(console->substr(at + 13)), 0.5) << *console;
        }
        EXPECT_EQ(stages, 2);
    }

    const int increments = 1 + 50;
    const std::vector<curve_point> a = report_curve(vp_dir, increments);
    const std::vector<curve_point> b = report_curve(nr_dir, increments);
    ASSERT_EQ(b.size(), a.size());
    // The geostatic stage: every point of the weightless specimen at the
    // consolidation stress, not relaxed towards zero.
    for (const point_state& p : read_points(report_path(nr_dir, 1))) {
        EXPECT_NEAR(p.stress[0], -100.0, 0.1);
        EXPECT_NEAR(p.stress[1], -100.0, 0.1);
        EXPECT_NEAR(p.stress[3], -100.0, 0.1);
    }
    double peak_q = 0.0, peak_u = 0.0;
    for (const curve_point& p : a) {
        peak_q = std::max(peak_q, p.q);
        peak_u = std::max(peak_u, std::fabs(p.u));
    }
    ASSERT_GT(peak_q, 100.0) << "the specimen was sheared";
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(b[i].q, a[i].q, 0.005 * peak_q) << "increment " << i + 1;
        EXPECT_NEAR(b[i].sr, -100.0, 0.005 * peak_q) << "cell pressure held, increment " << i + 1;
        if (c.Kw > 0.0) {
            EXPECT_NEAR(b[i].u, a[i].u, 0.005 * peak_u) << "increment " << i + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Procedures, ConsolidatedNewtonRaphson,
                         ::testing::Values(nr_case{"ConstantDrained", 0, 0.0},
                                           nr_case{"TangentDrained", 1, 0.0},
                                           nr_case{"ConstantUndrained", 0, 1.0e5},
                                           nr_case{"TangentUndrained", 1, 1.0e5}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace consolidated

} // namespace
