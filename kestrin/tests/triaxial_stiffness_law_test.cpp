// The whole solver with the optional material values: a drained triaxial
// path in the elastic range against its closed form with both procedures,
// and the failed run of a point whose consistency condition has lost its root.
//
// Elastic drained triaxial compression at a constant cell pressure: dsigma_1
// = dq, dp' = dq / 3, and with nu constant deps_1 = dq / E(p'). With E =
// E_ref (p'/p_ref)^m that integrates to
//
//   eps_1 = 3 p_ref^m (p'^(1-m) - p0^(1-m)) / ((1 - m) E_ref),   p' = p0 + q / 3,
//   eps_v = (1 - 2 nu) eps_1.
#include "triaxial_run.h"

#include <algorithm>

namespace {

using namespace triaxial;

constexpr double p_ref = 100.0;

double elastic_axial_strain(double E_ref, double m, double p0, double q) {
    const double p = p0 + q / 3.0;
    return 3.0 * std::pow(p_ref, m) * (std::pow(p, 1.0 - m) - std::pow(p0, 1.0 - m)) / ((1.0 - m) * E_ref);
}

setup elastic_specimen(double m, double cell) {
    setup s;
    s.mat.c0 = s.mat.cp = s.mat.cr = 1.0e6; // never yields
    s.mat.optional = {m, p_ref};
    s.ConsStress = -cell;
    s.ViscoFlag = 0;
    s.DEPuse = 1;
    s.ErrTol = 1.0e-6;
    s.ITmax = 100;
    s.CollapseErr = 1.0;
    s.dLoad = 0.02; // 50 steps
    s.top_displacement_per_step = -0.02 * height / 50.0;
    return s;
}

struct elastic_case {
    const char* name;
    double m, cell;
    int ViscoFlag; // 0 Newton-Raphson, 1 viscoplastic
};

class ElasticTriaxialPath : public ::testing::TestWithParam<elastic_case> {};

// Every step of 2 % axial strain in 50 steps: the monitored corner's axial
// and volumetric strains against the closed form of the step's deviator.
TEST_P(ElasticTriaxialPath, FollowsTheClosedForm) {
    const elastic_case& c = GetParam();
    setup s = elastic_specimen(c.m, c.cell);
    s.ViscoFlag = c.ViscoFlag;
    s.DEPuse = c.ViscoFlag == 1 ? 0 : 1;
    fs::path dir;
    const run_result r = run(s, dir);
    ASSERT_EQ(r.exit_code, 0) << r.console;
    const auto motion = read_monitor(dir / "sample.4.TXT");
    ASSERT_EQ(motion.size(), 51u); // the geostatic stage, then the steps
    const double E_ref = 1000.0 * s.mat.E;
    double largest_q = 0.0;
    for (std::size_t i = 1; i < motion.size(); ++i) {
        const std::vector<point_state> points = read_points(report_path(dir, motion[i].increment));
        double q = 0.0;
        for (const point_state& p : points) q += (p.stress[0] - p.stress[1]) / points.size();
        largest_q = std::max(largest_q, q);
        const double eps_1 = -(motion[i].uz - motion[0].uz) / height;
        const double eps_r = (motion[i].ur - motion[0].ur) / radius; // extension positive
        const double expected = elastic_axial_strain(E_ref, c.m, c.cell, q);
        EXPECT_NEAR(eps_1, expected, 1e-3 * expected) << "step " << i;
        EXPECT_NEAR(eps_1 - 2.0 * eps_r, (1.0 - 2.0 * s.mat.nu) * eps_1, 1e-3 * eps_1) << "step " << i;
    }
    // The law shows: a constant E of the initial stress would reach E_ref (p0 /
    // p_ref)^m eps_1, a deviator well below what the stiffening specimen carries.
    const double constant_E = E_ref * std::pow(c.cell / p_ref, c.m) * 0.02;
    EXPECT_GT(largest_q, 1.05 * constant_E);
}

const elastic_case elastic_cases[] = {
    {"HalfPowerAt50NewtonRaphson", 0.5, 50.0, 0}, {"SteepAt100NewtonRaphson", 0.8, 100.0, 0},
    {"SteepAt400NewtonRaphson", 0.8, 400.0, 0},   {"HalfPowerAt50Viscoplastic", 0.5, 50.0, 1},
    {"SteepAt100Viscoplastic", 0.8, 100.0, 1},    {"SteepAt400Viscoplastic", 0.8, 400.0, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, ElasticTriaxialPath, ::testing::ValuesIn(elastic_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The state law reads the sand's state at the consolidation stress, so a
// specimen without one (ConsStress 0, or in tension) is refused with the
// reason, before any result is written.
TEST(StateLaw, NeedsACompressiveConsolidationStress) {
    setup s = elastic_specimen(0.5, 100.0);
    s.mat.optional = {0.5, p_ref, 0.75, 1.054, 0.677, 10.0, 1.0, 3.0, 3.75};
    fs::path dir;
    EXPECT_EQ(run(s, dir).exit_code, 0);
    for (double cons : {0.0, 20.0}) {
        s.ConsStress = cons;
        const run_result r = run(s, dir);
        EXPECT_NE(r.exit_code, 0) << cons;
        EXPECT_NE(r.console.find("the state law of its material needs a compressive consolidation stress"),
                  std::string::npos)
            << r.console;
        EXPECT_FALSE(fs::exists(dir / "sample.triax.txt")) << cons;
    }
}

// Undrained with strongly contractive flow: psi = -0.8 phi and nu 0.4 make
// b De a negative at the compression corner (d0 / G = 1 + kF kQ K / G with
// kF 0.69 at 30 degrees, kQ -0.45 at psi -24 degrees and K / G 4.7), and the
// hardening does not make up for it: the yield value grows with the plastic
// multiplier. Both procedures end with exit code 3 and say why; the same
// specimen with a dilatant skeleton runs to its end.
struct controllability_case {
    const char* name;
    int ViscoFlag, DEPuse;
};

class LostConsistencyRoot : public ::testing::TestWithParam<controllability_case> {};

TEST_P(LostConsistencyRoot, EndsTheRunWithTheReason) {
    const controllability_case& c = GetParam();
    setup s;
    s.mat.Kw = 2.0e6;
    s.mat.nu = 0.4;
    s.mat.c0 = s.mat.cp = s.mat.cr = 0.0;
    s.mat.phi0 = 20.0, s.mat.phip = 30.0, s.mat.phir = 30.0;
    s.mat.kf1 = 1.0, s.mat.kf2 = 2.0, s.mat.kf3 = 3.0;
    s.mat.psif = -0.8, s.mat.psir = -24.0;
    s.ViscoFlag = c.ViscoFlag;
    s.DEPuse = c.DEPuse;
    s.VpStepOpt = 0;
    s.ErrTol = 1.0e-4;
    s.ITmax = 300;
    s.CollapseErr = 1.0;
    s.dLoad = 0.02;
    s.top_displacement_per_step = -0.02 * height / 50.0;
    fs::path dir;
    const run_result lost = run(s, dir);
    EXPECT_EQ(lost.exit_code, 3) << lost.console;
    EXPECT_NE(lost.console.find("Error! Loss of controllability: the consistency condition of a yielding "
                                "point has no root"),
              std::string::npos)
        << lost.console;

    s.mat.psif = 0.2, s.mat.psir = 6.0;
    const run_result dilatant = run(s, dir);
    EXPECT_EQ(dilatant.exit_code, 0) << dilatant.console;
    EXPECT_EQ(dilatant.console.find("Loss of controllability"), std::string::npos);
}

const controllability_case controllability_cases[] = {
    {"NewtonRaphsonTangent", 0, 1},
    {"Viscoplastic", 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Procedures, LostConsistencyRoot, ::testing::ValuesIn(controllability_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
