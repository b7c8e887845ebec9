// The compression cap at one material point, strain-driven on an oedometric
// path (eps_r = eps_theta = 0), against closed forms of the laws:
//   - normally consolidated loading on the cap (the cone far off) keeps
//     sigma3'/sigma1' = K0nc and has the tangent constrained modulus
//     dsigma1'/deps1 = E_oed,ref (sigma1'/p_ref)^m;
//   - unloading from there is elastic, with the stiffness law's closed form
//     p'^(1-m) = p0^(1-m) + (1 - m) k eps (k = K_ref / p_ref^m, eps
//     compression positive) and q falling by 3 (1 - 2 nu) / (1 + nu) of p';
//   - a return that has no root is a lost root and a NaN stress, never a number.
#include "material/compression_cap.h"
#include "material/invariants.h"
#include "material/stiffness_law.h"
#include "model/model_store.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrin {
namespace {

constexpr double E_ur = 60000.0;
constexpr double p_ref = 100.0;

struct cap_case {
    double m, nu, Eoed_ref, K0nc; // K0nc 0: 1 - sin(phir)
};

material_record cap_material(const cap_case& c) {
    material_record mat{};
    mat[mat_E] = E_ur, mat[mat_nu] = c.nu;
    // A cone far from the oedometer's stress ratio: c = 0, phi 50 degrees.
    mat[mat_phi0] = mat[mat_phip] = mat[mat_phir] = 50.0;
    mat[mat_kf1] = 1.0, mat[mat_kf2] = 2.0, mat[mat_kf3] = 3.0;
    mat[mat_kc1] = 1.0, mat[mat_kc2] = 2.0, mat[mat_kc3] = 3.0;
    mat[mat_m] = c.m;
    mat[mat_pref] = p_ref;
    mat[mat_Eoed] = c.Eoed_ref;
    mat[mat_K0nc] = c.K0nc;
    return mat;
}

void set_integration() {
    model.settings.CritLimit = 1e-6;
    model.settings.SSmax = 10;
    model.settings.SStol = 1e-6;
    model.lost_roots = 0;
}

// Stress (r, z, rz, theta), tension positive, of sigma1' = s1 and sigma3' = K0 s1.
vec4 nc_stress(double s1, double K0) {
    return {{-K0 * s1, -s1, 0.0, -K0 * s1}};
}

const cap_case cases[] = {
    {0.0, 0.25, 15000.0, 0.45},
    {0.5, 0.2, 12000.0, 0.0},
    {0.75, 0.3, 20000.0, 0.5},
    {1.0, 0.2, 8000.0, 0.4},
};

TEST(CompressionCap, NormallyConsolidatedOedometricLoadingKeepsK0ncAndTheConstrainedModulusLaw) {
    set_integration();
    for (const cap_case& c : cases) {
        const material_record mat = cap_material(c);
        const double K0 = c.K0nc > 0.0 ? c.K0nc : 1.0 - std::sin(50.0 * 3.14159265358979323846 / 180.0);
        ASSERT_TRUE(cap_constants_of(mat).usable) << "m " << c.m;
        vec4 sig = nc_stress(30.0, K0);
        double pp = initial_cap_pressure(sig, mat);
        double kappa = 0.0;
        const double de = -2e-5; // axial compression per step
        for (int step = 0; step < 4000 && -sig[1] < 600.0; ++step) {
            const double s1_before = -sig[1];
            const cap_result r = cap_stress_update(vec4{{0.0, de, 0.0, 0.0}}, sig, kappa, pp, mat, 0.0);
            sig = r.sig_out, kappa = r.kappa, pp = r.pp;
            const double s1 = -sig[1];
            if (step % 500 == 250) {
                const double mid = 0.5 * (s1 + s1_before);
                const double Eoed = c.Eoed_ref * std::pow(mid / p_ref, c.m);
                EXPECT_NEAR((s1 - s1_before) / -de, Eoed, 2e-3 * Eoed) << "m " << c.m << " at " << s1;
                EXPECT_NEAR(sig[0] / sig[1], K0, 1e-4) << "m " << c.m << " at " << s1;
                EXPECT_NEAR(sig[3], sig[0], 1e-9 * s1);
                EXPECT_NEAR(r.F_cap, 0.0, 1e-5);
                EXPECT_LT(r.F_cone, 0.0);
                EXPECT_EQ(kappa, 0.0);
            }
        }
        EXPECT_GT(-sig[1], 600.0) << "m " << c.m;
    }
}

TEST(CompressionCap, UnloadingFromTheCapFollowsTheStiffnessLawsClosedForm) {
    set_integration();
    for (const cap_case& c : cases) {
        if (c.m == 1.0) continue; // the closed form below is the m < 1 one
        const material_record mat = cap_material(c);
        const double K0 = c.K0nc > 0.0 ? c.K0nc : 1.0 - std::sin(50.0 * 3.14159265358979323846 / 180.0);
        const vec4 sig0 = nc_stress(400.0, K0);
        const double pp = initial_cap_pressure(sig0, mat);
        const double p0 = -mean_stress(sig0);
        const double q0 = 400.0 * (1.0 - K0);
        const double k = E_ur / (3.0 * (1.0 - 2.0 * c.nu)) / std::pow(p_ref, c.m);
        vec4 sig = sig0;
        double kappa = 0.0, cap_pressure = pp;
        double eps = 0.0; // compression positive
        for (int step = 0; step < 40; ++step) {
            const double de = 5e-5; // axial extension per step
            const cap_result r = cap_stress_update(vec4{{0.0, de, 0.0, 0.0}}, sig, kappa, cap_pressure, mat, 0.0);
            sig = r.sig_out, kappa = r.kappa, cap_pressure = r.pp;
            eps -= de;
            const double p = std::pow(std::pow(p0, 1.0 - c.m) + (1.0 - c.m) * k * eps, 1.0 / (1.0 - c.m));
            EXPECT_NEAR(-mean_stress(sig), p, 1e-6 * p0) << "m " << c.m << " step " << step;
            const double q = -sig[1] + sig[0];
            EXPECT_NEAR(q, q0 + 3.0 * (1.0 - 2.0 * c.nu) / (1.0 + c.nu) * (p - p0), 1e-6 * p0);
            EXPECT_EQ(cap_pressure, pp); // elastic: the cap does not move
            EXPECT_LT(r.F_cap, 0.0);
        }
    }
}

TEST(CompressionCap, AStiffConstrainedModulusIsRefusedAndALostRootIsNoNumber) {
    set_integration();
    material_record mat = cap_material({0.5, 0.25, 15000.0, 0.45});
    EXPECT_EQ(cap_values_problem(mat), nullptr);
    // Above the elastic constrained modulus the cap would have to give back strain.
    mat[mat_Eoed] = 1.0e6;
    EXPECT_NE(cap_values_problem(mat), nullptr);
    mat[mat_Eoed] = 15000.0;
    mat[mat_K0nc] = 1.5;
    EXPECT_NE(cap_values_problem(mat), nullptr);

    // A cone that softens faster than the elastic response can follow: at the
    // corner the pair's matrix is not positive and the return has no root.
    mat = cap_material({0.5, 0.25, 15000.0, 0.45});
    mat[mat_phi0] = 30.0, mat[mat_phip] = 30.0, mat[mat_phir] = 5.0;
    mat[mat_kf1] = 0.0, mat[mat_kf2] = 0.0, mat[mat_kf3] = 1e-6;
    vec4 sig{{-100.0, -300.0, 0.0, -100.0}};
    const cap_result r = cap_stress_update(vec4{{0.0, -1e-3, 0.0, 0.0}}, sig, 0.0, 400.0, mat, 0.0);
    EXPECT_GT(model.lost_roots, 0);
    EXPECT_TRUE(std::isnan(r.sig_out[1]));
}

} // namespace
} // namespace kestrin
