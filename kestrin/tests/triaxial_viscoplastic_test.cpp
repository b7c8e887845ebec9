// A triaxial test of the one-element specimen from end to end with the
// viscoplastic procedure: isotropic initial stress -sigma3, top moved down a
// fixed amount per step, lateral face free. The checks read the triaxial
// table and the monitor file that the program wrote.
#include "triaxial_run.h"

#include <algorithm>

namespace {

using namespace triaxial;

constexpr double sigma3 = 100.0;
constexpr double axial_step = 7.6e-5; // 0.1 % axial strain per step

double axial_strain(double dz) {
    return -dz / height;
} // compression positive

class ViscoplasticTriaxial : public ::testing::Test {
  protected:
    setup s;
    fs::path dir;
    std::vector<std::vector<double>> rows; // first row: state after the geostatic stage
    std::vector<node_motion> motion;       // monitored top corner, per increment

    void SetUp() override {
        s.ConsStress = -sigma3;
        s.top_displacement_per_step = -axial_step;
    }
    void run_test() {
        const run_result r = run(s, dir);
        ASSERT_EQ(r.exit_code, 0) << r.console;
        rows = read_triax(dir / "sample.triax.txt");
        motion = read_monitor(dir / "sample.4.TXT");
        ASSERT_EQ(rows.size(), 101u) << "header-mode line plus one line per step";
        ASSERT_EQ(rows[0].size(), 46u);
        ASSERT_EQ(motion.size(), 101u) << "geostatic increment plus 100 steps";
    }
    // Volumetric strain of the (uniformly strained) specimen after increment i.
    double volumetric_strain(int i) const {
        const double er = motion[i].ur / radius, ez = motion[i].uz / height;
        return 2.0 * er + ez;
    }
};

TEST_F(ViscoplasticTriaxial, DrainedDeviatorRisesWithSlopeEAndLevelsAtFailure) {
    run_test();
    const double E = 1000.0 * s.mat.E;
    // first loading step is elastic: lateral stress constant, so dq/d(eps_a) = E
    const double slope =
        (deviator(rows[1]) - deviator(rows[0])) / (axial_strain(rows[1][0]) - axial_strain(rows[0][0]));
    EXPECT_NEAR(slope, E, 1e-3 * E);
    EXPECT_NEAR(at_point(rows[1], 0).sr, -sigma3, 1e-6 * sigma3) << "free lateral face keeps sigma3";

    const double qf = failure_deviator(sigma3, s.mat.c0, s.mat.phi0);
    for (std::size_t i = rows.size() - 20; i < rows.size(); ++i)
        EXPECT_NEAR(deviator(rows[i]), qf, 0.01 * qf) << "row " << i;
    double q_max = 0.0;
    for (const auto& row : rows) q_max = std::max(q_max, deviator(row));
    EXPECT_LT(q_max, 1.01 * qf) << "no overshoot beyond the failure surface";
}

TEST_F(ViscoplasticTriaxial, DilatancyAfterYieldFollowsFlowRule) {
    s.mat.psif = 0.5; // psi = 15 degrees while the friction law stays at phip
    run_test();
    const double psi = s.mat.psif * s.mat.phip * 3.14159265358979323846 / 180.0;
    const double sp = std::sin(psi);
    // Mohr-Coulomb potential at the compression corner (both planes active):
    // d(eps_v)/d(eps_z) = -2 sin(psi) / (1 - sin(psi)), dilation positive with
    // eps_z negative. Late in the test the stresses are constant, so all
    // strain is plastic.
    const double expected = -2.0 * sp / (1.0 - sp);
    const int a = 60, b = 100;
    const double dev = volumetric_strain(b) - volumetric_strain(a);
    const double dez = motion[b].uz / height - motion[a].uz / height;
    EXPECT_NEAR(dev / dez, expected, 0.02 * std::fabs(expected));
    EXPECT_GT(dev, 0.0) << "dilation";
}

TEST_F(ViscoplasticTriaxial, UndrainedElasticModulusAndPorePressure) {
    s.mat.Kw = 50000.0;
    s.mat.c0 = s.mat.cp = s.mat.cr = 1.0e4; // stays elastic over the whole test
    run_test();
    const double E = 1000.0 * s.mat.E, nu = s.mat.nu, Kw = s.mat.Kw;
    const double G = E / (2.0 * (1.0 + nu));
    const double K = E / (3.0 * (1.0 - 2.0 * nu)) + Kw;
    const double Eu = 9.0 * K * G / (3.0 * K + G);
    const double slope =
        (deviator(rows[50]) - deviator(rows[0])) / (axial_strain(rows[50][0]) - axial_strain(rows[0][0]));
    EXPECT_NEAR(slope, Eu, 5e-3 * Eu);
    // The pore pressure follows the volumetric strain at the rate Kw.
    const double pore_rate =
        (pore_pressure(rows[90]) - pore_pressure(rows[10])) / (volumetric_strain(90) - volumetric_strain(10));
    EXPECT_NEAR(pore_rate, Kw, 1e-3 * Kw);
    EXPECT_NEAR(pore_pressure(rows[0]), s.PoreP0, 1e-9);
    EXPECT_LT(volumetric_strain(100), 0.0) << "compression of the pore fluid";
}

TEST_F(ViscoplasticTriaxial, SofteningGivesPeakThenResidualPlateau) {
    material& m = s.mat;
    m.phi0 = 25.0;
    m.phip = 35.0;
    m.phir = 28.0;
    m.c0 = m.cp = m.cr = 5.0;
    m.kf1 = 1.0; // percent of kappa
    m.kf2 = 2.0;
    m.kf3 = 4.0;
    run_test();
    const double q_peak = failure_deviator(sigma3, m.cp, m.phip);
    const double q_residual = failure_deviator(sigma3, m.cr, m.phir);
    std::size_t peak_row = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (deviator(rows[i]) > deviator(rows[peak_row])) peak_row = i;
    const double q_max = deviator(rows[peak_row]);
    // hardening to the peak friction angle, held until kf2, softening to phir
    EXPECT_NEAR(q_max, q_peak, 0.01 * q_peak);
    EXPECT_LT(peak_row, 60u) << "the peak comes before the end of the test";
    for (std::size_t i = rows.size() - 10; i < rows.size(); ++i)
        EXPECT_NEAR(deviator(rows[i]), q_residual, 0.01 * q_residual) << "row " << i;
}

} // namespace
