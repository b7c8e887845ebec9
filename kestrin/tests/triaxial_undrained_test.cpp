// Undrained triaxial compression of the one-element specimen, checked
// against the closed forms of effective-stress soil mechanics.
//
// The pore fluid (stiffness Kw) and the skeleton (bulk modulus K' = E / (3 (1
// - 2 nu))) share every volumetric strain, so a change of mean total stress
// dp splits into dp' = r dp and du = (1 - r) dp with r = K' / (K' + Kw). With
// zero dilatancy the plastic flow keeps the volume, so this split holds at
// failure too, and the Mohr-Coulomb criterion at the compression corner on
// the effective stress, q = k + M p' with M = 6 sin(phi) / (3 - sin(phi)) and
// k = 6 c cos(phi) / (3 - sin(phi)), fixes the deviator:
//   free lateral face (dp = q/3):          q = (k + M p0') / (1 - M r / 3)
//   lateral pressure s3 from p0' = 0:      q = (k + M r s3) / (1 - M r / 3)
// and the excess pore pressure is (1 - r) dp. A dilatant skeleton draws the
// pore pressure down instead, and its effective path ends on the envelope
// q / p' = M.
#include "triaxial_run.h"

#include <algorithm>

namespace {

using namespace triaxial;

constexpr double pi = 3.14159265358979323846;
constexpr double p0 = 100.0;          // initial effective mean stress (isotropic), compression positive
constexpr double final_strain = 0.02; // axial strain at the end of the test

double slope_M(double phi_deg) {
    const double s = std::sin(phi_deg * pi / 180.0);
    return 6.0 * s / (3.0 - s);
}
double intercept_k(double c, double phi_deg) {
    const double s = std::sin(phi_deg * pi / 180.0);
    return 6.0 * c * std::cos(phi_deg * pi / 180.0) / (3.0 - s);
}

// Effective stresses of one point, compression positive; the reported pore
// pressure u is the fluid's part of the stored (total) stress, tension positive.
struct effective_state {
    double q, p_eff, excess_pore_pressure;
};
effective_state effective(double sr, double sz, double st, double u, double pore0) {
    const double p_total = -(sr + sz + st) / 3.0;
    return {sr - sz, p_total + (u - pore0), -(u - pore0)};
}
effective_state row_average(const std::vector<double>& row, double pore0) {
    effective_state sum{0, 0, 0};
    for (int g = 0; g < 9; ++g) {
        const point_stress s = at_point(row, g);
        const effective_state e = effective(s.sr, s.sz, s.st, s.u, pore0);
        sum.q += e.q / 9.0;
        sum.p_eff += e.p_eff / 9.0;
        sum.excess_pore_pressure += e.excess_pore_pressure / 9.0;
    }
    return sum;
}

setup undrained_setup(double Kw, double psi_deg) {
    setup s;
    s.mat.Kw = Kw;
    s.mat.c0 = s.mat.cp = s.mat.cr = 0.0;
    s.mat.psif = psi_deg / s.mat.phip; // dilatancy = psif x friction angle
    s.ConsStress = -p0;                // the initial effective stress
    s.dLoad = 0.02;
    s.top_displacement_per_step = -final_strain * height / 50.0;
    return s;
}

double stiffness_ratio(const setup& s) {
    const double K_skeleton = 1000.0 * s.mat.E / (3.0 * (1.0 - 2.0 * s.mat.nu));
    return K_skeleton / (K_skeleton + s.mat.Kw);
}

struct plateau_case {
    const char* name;
    double Kw;
    int VpStepOpt;
};

class UndrainedPlateau : public ::testing::TestWithParam<plateau_case> {};

// Kw = 5e6 is 150 times K' = 33 333 kPa (nearly incompressible fluid);
// Kw = 1e5 leaves a quarter of every mean-stress change to the skeleton.
TEST_P(UndrainedPlateau, ViscoplasticDeviatorAndPorePressureMatchTheClosedForm) {
    setup s = undrained_setup(GetParam().Kw, 0.0);
    s.VpStepOpt = GetParam().VpStepOpt;
    fs::path dir;
    const run_result r = run(s, dir);
    ASSERT_EQ(r.exit_code, 0) << r.console;
    const std::vector<std::vector<double>> rows = read_triax(dir / "sample.triax.txt");
    ASSERT_EQ(rows.size(), 51u);

    const double M = slope_M(s.mat.phip), ratio = stiffness_ratio(s);
    const double q_f = M * p0 / (1.0 - M * ratio / 3.0);
    const double u_f = (1.0 - ratio) * q_f / 3.0;
    for (std::size_t i = rows.size() - 10; i < rows.size(); ++i) {
        const effective_state e = row_average(rows[i], s.PoreP0);
        EXPECT_NEAR(e.q, q_f, 0.01 * q_f) << "row " << i << " (drained strength: " << 2.0 * p0 << ")";
        EXPECT_NEAR(e.excess_pore_pressure, u_f, 0.01 * u_f) << "row " << i;
        EXPECT_NEAR(e.p_eff, p0 + ratio * q_f / 3.0, 0.01 * p0) << "row " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Fluid, UndrainedPlateau,
                         ::testing::Values(plateau_case{"StiffFluid", 5.0e6, 1},
                                           plateau_case{"StiffFluidVpStepOpt0", 5.0e6, 0},
                                           plateau_case{"SoftFluid", 1.0e5, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UndrainedDilatant, EffectivePathEndsOnTheEnvelopeWithSuction) {
    const setup s = undrained_setup(5.0e6, 10.0);
    fs::path dir;
    const run_result r = run(s, dir);
    ASSERT_EQ(r.exit_code, 0) << r.console;
    const std::vector<std::vector<double>> rows = read_triax(dir / "sample.triax.txt");
    ASSERT_EQ(rows.size(), 51u);
    const double M = slope_M(s.mat.phip);
    const effective_state end = row_average(rows.back(), s.PoreP0);
    EXPECT_NEAR(end.q / end.p_eff, M, 0.01 * M) << "q " << end.q << " p' " << end.p_eff;
    EXPECT_GT(end.p_eff, 1.5 * p0) << "dilation raises the effective mean stress";
    EXPECT_LT(end.excess_pore_pressure, 0.0) << "the fluid is drawn into suction";
    // Strength beyond the drained one at the same cell pressure: only the
    // effective stress limits it.
    EXPECT_GT(end.q, failure_deviator(p0, 0.0, s.mat.phip));
}

struct procedure {
    const char* name;
    int DEPuse;
};

class UndrainedNewtonRaphson : public ::testing::TestWithParam<procedure> {};

// From zero stress a lateral pressure s3 = 100 kPa grows with the load
// factor while the top is pushed down; a stiff fluid takes almost all of the
// mean stress, so the skeleton's strength is nearly its cohesion alone.
TEST_P(UndrainedNewtonRaphson, CohesiveSkeletonUnderRampedCellPressure) {
    setup s = undrained_setup(5.0e6, 0.0);
    s.mat.c0 = s.mat.cp = s.mat.cr = 50.0;
    s.ConsStress = 0.0;
    s.lateral_pressure = 100.0;
    s.ViscoFlag = 0;
    s.DEPuse = GetParam().DEPuse;
    s.ErrTol = 1.0e-6;
    s.ITmax = 200;
    s.ViolCrit = 1.0;
    fs::path dir;
    const run_result r = run(s, dir);
    ASSERT_EQ(r.exit_code, 0) << r.console;
    EXPECT_EQ(r.console.find("System collapsed!"), std::string::npos) << r.console;

    const double s3 = 100.0, M = slope_M(s.mat.phip), ratio = stiffness_ratio(s);
    const double q_f = (intercept_k(s.mat.cp, s.mat.phip) + M * ratio * s3) / (1.0 - M * ratio / 3.0);
    const double u_f = (1.0 - ratio) * (s3 + q_f / 3.0);
    const std::vector<point_state> points = read_points(report_path(dir, 1 + 50));
    ASSERT_EQ(points.size(), 9u);
    for (const point_state& p : points) {
        const effective_state e = effective(p.stress[0], p.stress[1], p.stress[3], p.pore_pressure, s.PoreP0);
        EXPECT_NEAR(e.q, q_f, 0.005 * q_f)
            << "(total-stress strength: " << failure_deviator(s3, 50.0, 30.0) << ")";
        EXPECT_NEAR(e.excess_pore_pressure, u_f, 0.005 * u_f);
        EXPECT_NEAR(-p.stress[0], s3, 0.005 * s3) << "the lateral total stress is the cell pressure";
    }
}

INSTANTIATE_TEST_SUITE_P(Stiffness, UndrainedNewtonRaphson,
                         ::testing::Values(procedure{"Constant", 0}, procedure{"Tangent", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

struct stiff_fluid_case {
    const char* name;
    double Kw, psi_deg;
};

class UndrainedViscoplasticStep : public ::testing::TestWithParam<stiff_fluid_case> {
  protected:
    // Effective state at the end of a 2 % test run in `steps` load steps.
    effective_state run_in_steps(int steps, fs::path& dir) {
        setup s = undrained_setup(GetParam().Kw, GetParam().psi_deg);
        s.dLoad = 1.0 / steps;
        s.top_displacement_per_step = -final_strain * height / steps;
        const run_result r = run(s, dir);
        EXPECT_EQ(r.exit_code, 0) << r.console;
        EXPECT_EQ(r.console.find("Numerical instability"), std::string::npos) << r.console;
        const std::vector<std::vector<double>> rows = read_triax(dir / "sample.triax.txt");
        EXPECT_EQ(rows.size(), static_cast<std::size_t>(steps + 1)) << "ran to the end";
        for (const auto& row : rows)
            for (double v : row) EXPECT_TRUE(std::isfinite(v));
        return rows.empty() ? effective_state{NAN, NAN, NAN} : row_average(rows.back(), 0.0);
    }
};

// A realistic fluid stiffness with a dilatant skeleton: the run stays finite
// and its end state converges as the load steps are refined, on the envelope.
TEST_P(UndrainedViscoplasticStep, StiffFluidRunsToTheEndAndConvergesWithTheSteps) {
    fs::path coarse_dir, fine_dir;
    const effective_state coarse = run_in_steps(50, coarse_dir);
    const effective_state fine = run_in_steps(100, fine_dir);
    EXPECT_NEAR(coarse.q, fine.q, 0.01 * fine.q);
    EXPECT_NEAR(coarse.excess_pore_pressure, fine.excess_pore_pressure, 0.01 * fine.q);
    const double M = slope_M(30.0);
    EXPECT_NEAR(fine.q / fine.p_eff, M, 0.01 * M);
}

INSTANTIATE_TEST_SUITE_P(Fluid, UndrainedViscoplasticStep,
                         ::testing::Values(stiff_fluid_case{"Kw1e6Psi10", 1.0e6, 10.0},
                                           stiff_fluid_case{"Kw5e6Psi10", 5.0e6, 10.0},
                                           stiff_fluid_case{"Kw1e7Psi15", 1.0e7, 15.0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
