// A stiffness that follows the mean effective stress, E = E_ref (p'/p_ref)^m
// with nu constant, at one material point on an elastic oedometric path
// (eps_r = eps_theta = 0, axial strain eps compression positive), against
// the closed form. With K = E / (3 (1 - 2 nu)) and k = K_ref / p_ref^m the
// law dp' = K(p') d(eps) integrates to
//
//   m < 1:  p'^(1-m) = p0^(1-m) + (1 - m) k eps,
//           so eps = (p'^(1-m) - p0^(1-m)) / ((1 - m) k);
//   m = 1:  p' = p0 exp(k eps),
//
// above the floor p_f = p_ref / 100; below it K is K(p_f), constant, so an
// unloading that reaches p_f at eps_f goes on linearly: p' = p_f + K(p_f)
// (eps - eps_f), and a point loaded from below p_f rises linearly to it first. The deviator follows from dq =
// 2 G d(eps) and dp' = K d(eps) with G / K constant: q = sigma_z' - sigma_r' = 3 (1 - 2 nu) / (1 + nu) (p' -
// p0). Both the strain-driven integration and the viscoplastic point update take the law's exact increment,
// so one step or many give the closed form.
#include "material/elastic_matrix.h"
#include "material/invariants.h"
#include "material/stiffness_law.h"
#include "material/stress_integration.h"
#include "material/vp_stress_update.h"
#include "model/model_store.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrin {
namespace {

constexpr double E_ref = 40000.0;
constexpr double p_ref = 100.0;

// Elastic throughout: a cohesion no stress of these paths reaches.
material_record elastic_with_law(double m, double nu) {
    material_record mat{};
    mat[mat_E] = E_ref, mat[mat_nu] = nu;
    mat[mat_c0] = mat[mat_cp] = mat[mat_cr] = 1.0e9;
    mat[mat_phi0] = mat[mat_phip] = mat[mat_phir] = 30.0;
    mat[mat_m] = m;
    mat[mat_pref] = p_ref;
    return mat;
}

// The closed form above: p' after the compression-positive strain eps from p0.
double oedometric_mean_stress(double m, double nu, double p0, double eps) {
    const double k = E_ref / (3.0 * (1.0 - 2.0 * nu)) / std::pow(p_ref, m);
    const double p_floor = 0.01 * p_ref;
    const double k_floor = E_ref * std::pow(0.01, m) / (3.0 * (1.0 - 2.0 * nu));
    if (p0 < p_floor) {
        // Linear up to the floor, then the power law from there.
        const double eps_up = (p_floor - p0) / k_floor;
        if (eps <= eps_up) return p0 + k_floor * eps;
        return oedometric_mean_stress(m, nu, p_floor, eps - eps_up);
    }
    double eps_floor;
    if (m == 1.0) {
        if (eps >= std::log(p_floor / p0) / k) return p0 * std::exp(k * eps);
        eps_floor = std::log(p_floor / p0) / k;
    } else {
        const double n = 1.0 - m;
        eps_floor = (std::pow(p_floor, n) - std::pow(p0, n)) / (n * k);
        if (eps >= eps_floor) return std::pow(std::pow(p0, n) + n * k * eps, 1.0 / n);
    }
    return p_floor + k_floor * (eps - eps_floor);
}

struct oedometer_case {
    const char* name;
    double m, nu, p0, eps; // eps: axial strain, compression positive
    int steps;
};

const oedometer_case oedometer_cases[] = {
    {"HalfPowerOneStep", 0.5, 0.3, 100.0, 0.01, 1},
    {"HalfPowerManySteps", 0.5, 0.3, 100.0, 0.01, 500},
    {"SteepFromLowPressure", 0.8, 0.25, 20.0, 0.02, 100},
    {"ExponentOne", 1.0, 0.3, 100.0, 0.01, 10},
    // steps small enough that the law's change is summed as a series
    {"ExponentOneSmallSteps", 1.0, 0.3, 100.0, 0.01, 400},
    {"SteepSmallSteps", 0.9, 0.3, 100.0, 0.01, 400},
    {"FromBelowTheFloor", 0.5, 0.3, 0.2, 0.01, 20},
    // eps_f = -0.0054 for m 0.5 from 100 kPa: the floor is crossed, the
    // point ends in tension on the floor's constant stiffness
    {"UnloadedThroughTheFloor", 0.5, 0.3, 100.0, -0.008, 50},
};

class OedometricPath : public ::testing::TestWithParam<oedometer_case> {
  protected:
    void SetUp() override {
        reset_model();
        model.settings.CritLimit = 1e-4;
        model.settings.SSmax = 10;
        model.settings.SStol = 1e-4;
        model.settings.VpStepOpt = 1;
    }
};

TEST_P(OedometricPath, ReachesTheClosedForm) {
    const oedometer_case& c = GetParam();
    const material_record mat = elastic_with_law(c.m, c.nu);
    const vec4 d = {{0.0, -c.eps / c.steps, 0.0, 0.0}};
    vec4 sig_integrated = {{-c.p0, -c.p0, 0.0, -c.p0}};
    vec4 sig_viscoplastic = sig_integrated;
    for (int i = 0; i < c.steps; ++i) {
        const stress_result r = stress_update(d, sig_integrated, vec4{{0, 0, 0, 0}}, 0.0, mat);
        sig_integrated = r.sig_out;
        const vp_point_result v = vp_stress_update(d, sig_viscoplastic, vec4{{0, 0, 0, 0}}, 0.0, mat);
        ASSERT_LT(v.F, 0.0);
        sig_viscoplastic = sig_viscoplastic + v.dsig_out;
    }
    const double p = oedometric_mean_stress(c.m, c.nu, c.p0, c.eps);
    const double q = 3.0 * (1.0 - 2.0 * c.nu) / (1.0 + c.nu) * (p - c.p0);
    const double scale = std::fmax(std::fabs(p), std::fabs(c.p0));
    for (const vec4& sig : {sig_integrated, sig_viscoplastic}) {
        EXPECT_NEAR(-mean_stress(sig), p, 1e-10 * scale);
        EXPECT_NEAR(sig[0] - sig[1], q, 1e-10 * scale);
        EXPECT_EQ(sig[0], sig[3]); // the radial and hoop stresses stay equal
        EXPECT_EQ(sig[2], 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OedometricPath, ::testing::ValuesIn(oedometer_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without the law (m = 0) the elastic increment is De deps with the
// material's E, to the bit, whatever the stress; with it, E follows p' and
// stays at its floor's value in tension.
TEST(StiffnessLaw, ExponentZeroKeepsTheConstantModulusAndTheFloorHoldsInTension) {
    material_record mat = elastic_with_law(0.0, 0.3);
    const vec4 deps = {{1e-4, -3e-4, 2e-5, 1e-4}};
    for (double p : {-1000.0, -100.0, -1.0, 0.0, 50.0}) {
        const vec4 sig = {{p, p, 0.0, p}};
        const vec4 a = elastic_increment(mat, sig, deps);
        const vec4 b = elastic_matrix(E_ref, 0.3, 0.0) * deps;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], b[i]) << p;
        EXPECT_EQ(tangent_modulus(mat, p), E_ref);
    }
    mat[mat_m] = 0.5;
    EXPECT_DOUBLE_EQ(tangent_modulus(mat, -400.0), 2.0 * E_ref);
    EXPECT_DOUBLE_EQ(tangent_modulus(mat, -1.0), 0.1 * E_ref);
    EXPECT_DOUBLE_EQ(tangent_modulus(mat, 0.0), 0.1 * E_ref);
    EXPECT_DOUBLE_EQ(tangent_modulus(mat, 30.0), 0.1 * E_ref);
    // Sands' m 0.5, clays' m 1 and any other m follow the power law alike,
    // above the floor and at it (below 1 % of p_ref p' takes the floor).
    for (double m : {0.5, 1.0, 0.7, 0.25}) {
        mat[mat_m] = m;
        for (double p : {-400.0, -100.0, -37.5, -3.0, -0.2}) {
            const double closed_form = E_ref * std::pow(std::fmax(-p, 0.01 * p_ref) / p_ref, m);
            EXPECT_NEAR(tangent_modulus(mat, p), closed_form, 1e-15 * closed_form) << m << " " << p;
        }
    }
    mat[mat_m] = 0.5;
    // A purely deviatoric increment keeps p' and takes E there.
    EXPECT_DOUBLE_EQ(secant_modulus(mat, -400.0, 0.0), 2.0 * E_ref);
    // Either side of the size below which the change is summed as a series
    // (first-order relative change K e / p' of 0.02) the secant is the same.
    for (double m : {0.3, 0.9, 1.0}) {
        mat[mat_m] = m;
        const double K = tangent_modulus(mat, -100.0) / (3.0 * (1.0 - 2.0 * 0.3));
        const double at_limit = -0.02 * 100.0 / K;
        const double below = secant_modulus(mat, -100.0, at_limit * (1.0 - 1e-9));
        const double above = secant_modulus(mat, -100.0, at_limit * (1.0 + 1e-9));
        EXPECT_NEAR(below, above, 1e-10 * below) << m; // the strains themselves differ by 2e-9
    }
    // The viscoplastic relaxation forms De eps without the matrix.
    const vec4 by_matrix = elastic_matrix(E_ref, 0.3, 0.0) * deps;
    const vec4 direct = elastic_stress(E_ref, 0.3, deps);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(direct[i], by_matrix[i], 1e-12 * E_ref * 3e-4) << i;
}

} // namespace
} // namespace kestrin
