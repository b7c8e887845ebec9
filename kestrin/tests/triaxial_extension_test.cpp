// Triaxial extension of the one-element specimen: the top moves up (axial
// unloading) while the cell pressure stays, so sigma3 = sigma_z falls below
// sigma1 = sigma_r, the cell pressure. Checked against the Mohr-Coulomb
// extension corner (Lode angle -30 degrees), c = 0:
//   drained (sigma_r held):  q_f = -2 sigma_r' sin(phi) / (1 + sin(phi)),
//   at any failure p':       q_f = -6 p' sin(phi) / (3 + sin(phi)),
// with q = sigma_z - sigma_r, compression positive (negative in extension).
// The compression corner gives 6 sin(phi) / (3 - sin(phi)) instead: the
// same friction angle carries a smaller |q| in extension.
#include "triaxial_run.h"

namespace {

using namespace triaxial;

constexpr double pi = 3.14159265358979323846;
constexpr double cell = 200.0; // effective cell pressure, compression positive

setup extension_setup(double phi_deg, double Kw) {
    setup s;
    s.mat.phi0 = s.mat.phip = s.mat.phir = phi_deg;
    s.mat.c0 = s.mat.cp = s.mat.cr = 0.0;
    s.mat.Kw = Kw;
    s.ConsStress = -cell;
    s.dLoad = 0.005;
    s.top_displacement_per_step = +0.02 * height / 200.0; // 2 % axial extension in 200 steps
    return s;
}

struct row_state {
    double q, p_eff, sr_eff;
};

// Means over the nine points; stresses compression positive, effective
// (the reported pore pressure is the fluid's share, tension positive).
row_state state_of(const std::vector<double>& row) {
    row_state out{0, 0, 0};
    for (int g = 0; g < 9; ++g) {
        const point_stress s = at_point(row, g);
        out.q += (s.sr - s.sz) / 9.0;
        out.p_eff += (-(s.sr + s.sz + s.st) / 3.0 + s.u) / 9.0;
        out.sr_eff += (-s.sr + s.u) / 9.0;
    }
    return out;
}

struct extension_case {
    const char* name;
    double phi, Kw;
    int ViscoFlag;
};

class Extension : public ::testing::TestWithParam<extension_case> {};

TEST_P(Extension, EndsOnTheExtensionCornerOfTheEnvelope) {
    const extension_case& c = GetParam();
    setup s = extension_setup(c.phi, c.Kw);
    s.ViscoFlag = c.ViscoFlag;
    fs::path dir;
    const run_result r = run(s, dir);
    ASSERT_EQ(r.exit_code, 0) << r.console;
    const std::vector<std::vector<double>> rows = read_triax(dir / "sample.triax.txt");
    ASSERT_EQ(rows.size(), 201u);
    const double sine = std::sin(c.phi * pi / 180.0);
    // The top rose: axial strain and deviator negative throughout.
    EXPECT_GT(rows.back()[0], 0.0);
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LT(state_of(rows[i]).q, 0.0) << "row " << i;
    for (std::size_t i = rows.size() - 10; i < rows.size(); ++i) {
        const row_state e = state_of(rows[i]);
        const double on_envelope = -6.0 * e.p_eff * sine / (3.0 + sine);
        EXPECT_NEAR(e.q, on_envelope, 0.01 * std::fabs(on_envelope)) << "row " << i;
        if (c.Kw == 0.0) {
            // Drained at constant cell pressure: sigma_r stays, p' falls with q / 3.
            EXPECT_NEAR(e.sr_eff, cell, 1e-6 * cell) << "row " << i;
            const double q_f = -2.0 * cell * sine / (1.0 + sine);
            EXPECT_NEAR(e.q, q_f, 0.01 * std::fabs(q_f)) << "row " << i;
            EXPECT_NEAR(e.p_eff, cell + q_f / 3.0, 0.01 * cell) << "row " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Extension,
                         ::testing::Values(extension_case{"DrainedPhi30", 30.0, 0.0, 1},
                                           extension_case{"DrainedPhi38", 38.0, 0.0, 1},
                                           extension_case{"UndrainedStiffFluid", 30.0, 5.0e6, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
