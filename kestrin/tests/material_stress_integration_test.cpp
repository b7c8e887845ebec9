// Stress integration of one material point: elastic steps, the elastic
// fraction, a drained triaxial compression to Mohr-Coulomb failure,
// substep refinement, and the viscoplastic point update.
#include "material/elastic_matrix.h"
#include "material/invariants.h"
#include "material/material_matrix.h"
#include "material/strength_laws.h"
#include "material/stress_integration.h"
#include "material/vp_stress_update.h"
#include "material/yield_function.h"
#include "model/model_store.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrin {
namespace {

const double deg = std::acos(-1.0) / 180;

// Perfectly plastic Mohr-Coulomb soil: every law at its residual value.
material_record perfectly_plastic(double E, double nu, double c, double phi, double psi) {
    material_record m{};
    m[mat_E] = E, m[mat_nu] = nu;
    m[mat_c0] = m[mat_cp] = m[mat_cr] = c;
    m[mat_phi0] = m[mat_phip] = m[mat_phir] = phi;
    m[mat_psir] = psi;
    return m;
}

class MaterialPoint : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_model();
        model.settings.CritLimit = 1e-4;
        model.settings.SSmax = 10;
        model.settings.SStol = 1e-4;
        model.settings.VpStepOpt = 1;
        model.max_refinements = 0;
        model.max_drift_iterations = 0;
    }
};

TEST_F(MaterialPoint, ElasticStepReturnsTrialStressAndKeepsKappa) {
    const material_record m = perfectly_plastic(10000, 0.25, 10, 30, 5);
    const vec4 sig0{{-100, -100, 0, -100}}, dsig{{0, -5, 0, 0}}, deps{{1e-4, -3e-4, 2e-5, 1e-4}};
    const stress_result r = stress_update(deps, sig0, dsig, 0.3, m);
    const vec4 expected = elastic_matrix(10000, 0.25, 0) * deps;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(r.dsig_out[i], expected[i], 1e-12);
        EXPECT_NEAR(r.sig_out[i], sig0[i] + dsig[i] + expected[i], 1e-12);
    }
    EXPECT_EQ(r.kappa, 0.3);
}

TEST_F(MaterialPoint, ElasticFractionReachesTheSurface) {
    const vec4 sig_c{{-100, -120, 0, -100}}, dsig_e{{0, -300, 0, 0}};
    for (double crit : {1e-6, 0.0}) { // 0: the secant runs all passes and must not divide 0 by 0
        model.settings.CritLimit = crit;
        const double alpha = find_alfa(sig_c, dsig_e, 30.0, 10.0);
        ASSERT_TRUE(std::isfinite(alpha)) << crit;
        EXPECT_GT(alpha, 0.0);
        EXPECT_LT(alpha, 1.0);
        EXPECT_NEAR(yield_value(sig_c + alpha * dsig_e, 30.0, 10.0), 0.0, 1e-8) << crit;
    }
}

// Drained triaxial compression: the axial strain is driven in steps and the
// lateral strain (er = et) chosen by secant iteration so that the radial
// stress stays at its initial value.
struct triaxial_path {
    vec4 sig;
    vec4 eps;
    double kappa;
};

vec4 lateral_step(const triaxial_path& s, double dez, const material_record& m, stress_result& out) {
    auto residual = [&](double x, stress_result& r) {
        r = stress_update(vec4{{x, dez, 0, x}}, s.sig, vec4{{0, 0, 0, 0}}, s.kappa, m);
        return r.dsig_out[0];
    };
    double x0 = -m[mat_nu] * dez, x1 = 1.5 * x0 + 1e-9;
    double f0 = residual(x0, out), f1 = residual(x1, out);
    // The integrated stress is exact to the yield tolerance only, so the
    // lateral stress is held to a few times CritLimit.
    for (int i = 0; i < 60 && std::fabs(f1) > 10 * model.settings.CritLimit && f1 != f0; ++i) {
        const double x2 = x1 - f1 * (x1 - x0) / (f1 - f0);
        x0 = x1, f0 = f1, x1 = x2;
        f1 = residual(x1, out);
    }
    return {{x1, dez, 0, x1}};
}

TEST_F(MaterialPoint, DrainedTriaxialReachesMohrCoulombFailureAndDilatesByTheFlowRule) {
    const double c = 10, phi = 30, psi = 12, s3 = 100; // s3: cell pressure, compression positive
    const material_record m = perfectly_plastic(10000, 0.3, c, phi, psi);
    triaxial_path s{{{-s3, -s3, 0, -s3}}, {{0, 0, 0, 0}}, 0.0};

    const double sp = std::sin(phi * deg);
    const double q_f = 2 * (c * std::cos(phi * deg) + s3 * sp) / (1 - sp);
    const double dez = -2e-4;
    int plastic_steps = 0;
    double dev_last = 0, dez_last = 0;
    for (int step = 0; step < 200; ++step) {
        stress_result r;
        const vec4 deps = lateral_step(s, dez, m, r);
        s.sig = r.sig_out;
        s.eps = s.eps + deps;
        if (r.kappa > s.kappa) {
            ++plastic_steps;
            // Every drift-corrected plastic step ends on the yield surface.
            EXPECT_LT(std::fabs(yield_value(s.sig, phi, c)), model.settings.CritLimit) << "step " << step;
        }
        s.kappa = r.kappa;
        dev_last = deps[0] + deps[1] + deps[3];
        dez_last = deps[1];
    }
    ASSERT_GT(plastic_steps, 50);
    const double q = s.sig[0] - s.sig[1];
    EXPECT_NEAR(q, q_f, 0.005 * q_f);
    EXPECT_NEAR(s.sig[0], -s3, 1e-2);
    // At constant stress all strain is plastic, along b at the compression
    // corner: d(eps_v) / d(eps_z) = -2 sin(psi) / (1 - sin(psi)).
    const double spsi = std::sin(psi * deg);
    EXPECT_NEAR(dev_last / dez_last, -2 * spsi / (1 - spsi), 1e-3);
    EXPECT_GT(dev_last, 0.0) << "dilation under compression";
}

TEST_F(MaterialPoint, DriftCorrectionReturnsToTheSurfaceOrReportsFailure) {
    material_record m = perfectly_plastic(10000, 0.3, 10, 30, 10);
    m[mat_kc1] = 0.01, m[mat_kc2] = 0.02, m[mat_kc3] = 0.05, m[mat_c0] = 5; // cohesion hardens from 5 to 10
    const vec4 outside{{-100, -360, 5, -100}};
    ASSERT_GT(yield_value(outside, 30, cohesion(0.001, m)), 1.0);
    const vec4 untouched{{1, 2, 3, 4}};
    struct row {
        double crit;
        int max_passes;
        bool succeeds;
    };
    // A tolerance no pass can meet within the pass limit fails with the sentinel.
    const row rows[] = {{1e-4, 10, true}, {1e-300, 0, false}};
    for (const row& r : rows) {
        model.settings.CritLimit = r.crit;
        model.settings.SSmax = r.max_passes;
        model.drift_iterations = 0;
        vec4 sig_out = untouched;
        const double kappa = drift_correction(outside, 0.001, m, sig_out);
        if (r.succeeds) {
            EXPECT_GT(kappa, 0.001) << "the return adds to the hardening parameter";
            EXPECT_LT(std::fabs(yield_value(sig_out, 30, cohesion(kappa, m))), r.crit);
            EXPECT_GE(model.drift_iterations, 1);
        } else {
            EXPECT_EQ(kappa, drift_failed);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(sig_out[i], untouched[i]);
        }
    }
}

TEST_F(MaterialPoint, RefinementLevelsFollowTheSubstepTolerance) {
    const material_record m = perfectly_plastic(10000, 0.3, 10, 30, 10);
    // A point on the compression side of the surface loaded far beyond it.
    const vec4 sig0{{-100, -150, 0, -100}}, deps{{8e-3, -2.4e-2, 1e-3, 8e-3}};
    struct row {
        double tol;
        int min_levels, max_levels;
    };
    const row rows[] = {{0.0, 11, 11}, {1.0, 1, 2}, {1e-12, 3, 11}};
    for (const row& r : rows) {
        model.settings.SStol = r.tol;
        model.max_refinements = 0;
        const stress_result out = stress_update(deps, sig0, vec4{{0, 0, 0, 0}}, 0.0, m);
        EXPECT_GE(model.max_refinements, r.min_levels) << "SStol " << r.tol;
        EXPECT_LE(model.max_refinements, r.max_levels) << "SStol " << r.tol;
        EXPECT_GT(out.kappa, 0.0);
        EXPECT_LT(std::fabs(yield_value(out.sig_out, 30, 10)), model.settings.CritLimit);
    }
}

TEST_F(MaterialPoint, FrictionlessAndApexStatesStayFinite) {
    struct row {
        const char* what;
        material_record mat;
        vec4 sig0;
        vec4 deps;
    };
    const row rows[] = {
        {"phi = 0 (Tresca)",
         perfectly_plastic(10000, 0.3, 20, 0, 0),
         {{-100, -100, 0, -100}},
         {{1e-3, -3e-3, 0, 1e-3}}},
        {"tension through the apex",
         perfectly_plastic(10000, 0.3, 5, 30, 10),
         {{-1, -1, 0, -1}},
         {{1e-3, 1e-3, 0, 1e-3}}},
    };
    for (const row& r : rows) {
        const stress_result out = stress_update(r.deps, r.sig0, vec4{{0, 0, 0, 0}}, 0.0, r.mat);
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(out.sig_out[i])) << r.what;
        EXPECT_TRUE(std::isfinite(out.kappa)) << r.what;
        EXPECT_LT(yield_value(out.sig_out, r.mat[mat_phir], r.mat[mat_cr]), model.settings.CritLimit)
            << r.what;
    }
}

TEST_F(MaterialPoint, ViscoplasticTimeStepLimits) {
    const vec4 sig0{{-100, -100, 0, -100}};
    // E times a strain beyond the surface, so the stress is the same for every E.
    const vec4 scaled_strain{{80, -240, 10, 80}};
    struct row {
        double E;
        int step_option;
        double expected_dt; // < 0: 1 / (A + d0) from the tangent
    };
    const row rows[] = {
        {1.0, 1, 1.0},                    // stability limit 3.2 above the fixed step 1.0
        {1e4, 1, 4 * 1.3 * 0.4 / 0.65e4}, // stability limit 3.2e-4
        {1e4, 0, -1},
    };
    for (const row& r : rows) {
        model.settings.VpStepOpt = r.step_option;
        model.Dt = 1.0;
        const material_record m = perfectly_plastic(r.E, 0.3, 0, 30, 10);
        const vp_point_result out =
            vp_stress_update((1.0 / r.E) * scaled_strain, sig0, vec4{{0, 0, 0, 0}}, 0.0, m);
        ASSERT_GT(out.F, 0.0);
        double expected = r.expected_dt;
        if (expected < 0) {
            material_tangent t;
            material_matrix(1, sig0 + out.dsig_out, 0.0, m, t);
            expected = std::fmin(1.0 / (t.hardening_modulus + t.plastic_denominator), 3.2e-4);
        }
        EXPECT_NEAR(model.Dt, expected, 1e-12 * expected) << "E " << r.E << " option " << r.step_option;
        EXPECT_GT(dot(out.flow_vector, out.flow_vector), 0.0);
    }
    // Inside the surface: no flow, Dt untouched.
    model.Dt = 1.0;
    const vp_point_result inside = vp_stress_update(vec4{{0, -1e-5, 0, 0}}, sig0, vec4{{0, 0, 0, 0}}, 0.0,
                                                    perfectly_plastic(1e4, 0.3, 10, 30, 10));
    EXPECT_LT(inside.F, 0.0);
    EXPECT_EQ(model.Dt, 1.0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(inside.flow_vector[i], 0.0);
}

} // namespace
} // namespace kestrin
