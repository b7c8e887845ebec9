// Gradients of the yield function and plastic potential against finite
// differences, and the elasto-plastic matrix.
#include "material/elastic_matrix.h"
#include "material/invariants.h"
#include "material/material_matrix.h"
#include "material/strength_laws.h"
#include "material/yield_function.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kestrin {
namespace {

// General stresses away from the corners of the hexagon (|sin theta| < 0.49).
const vec4 general_stresses[] = {
    {{-80, -200, 25, -120}},
    {{-150, -90, -40, -60}},
    {{-30, -45, 10, -70}},
};

// Angles are in degrees and c has the unit of stress. The rows cover distinct flow rules: psi
// below phi, psi equal to phi with no cohesion, and psi = 0, which takes its own branch in the
// checks below.
struct strength {
    double phi, psi, c;
};
const strength strengths[] = {{30, 10, 10}, {35, 35, 0}, {20, 0, 25}};

TEST(Gradients, AgreeWithCentralDifferencesAwayFromCorners) {
    for (const vec4& sig : general_stresses) {
        // The smooth gradient form is the one under test, so each stress has to lie on its side of
        // the switch. ASSERT stops the test here, since later mismatches would say nothing about
        // the formulas.
        ASSERT_LT(std::fabs(std::sin(lode_angle(sig))), corner_sin_theta);
        for (const strength& s : strengths) {
            const flow_gradients grad = smooth_gradients(sig, invariant_gradients(sig), s.phi, s.psi, s.c);
            // The potential through sig, with its apex held fixed.
            const double t = potential_apex(sig, s.phi, s.psi, s.c);
            const double psi_eff = s.psi == 0.0 ? 1e-36 : s.psi;
            // Holding t fixed is what makes this a potential. It is chosen so that Q equals F at
            // sig, so recomputing it at every x would make Q follow F and the differences would
            // return dF instead of dQ.
            auto Q = [&](const vec4& x) {
                return std::sqrt(j2_invariant(x)) - mc_shape(lode_angle(x), psi_eff) * (t - mean_stress(x));
            };
            if (s.psi != 0.0) {
                EXPECT_NEAR(Q(sig), yield_value(sig, s.phi, s.c), 1e-9)
                    << "potential passes through the stress";
            }
            // Central differences have an error of order h squared, and rounding on stresses near
            // 100 adds roughly 1e-10, so both stay well below the 1e-6 tolerance.
            const double h = 1e-4;
            for (int i = 0; i < 4; ++i) {
                vec4 up = sig, down = sig;
                up[i] += h;
                down[i] -= h;
                const double dF = (yield_value(up, s.phi, s.c) - yield_value(down, s.phi, s.c)) / (2 * h);
                const double dQ = (Q(up) - Q(down)) / (2 * h);
                EXPECT_NEAR(grad.dF_dsig[i], dF, 1e-6) << "component " << i << " phi " << s.phi;
                // For psi = 0 the flow is taken as purely deviatoric (b = dJ/dsig,
                // checked elsewhere), not as the gradient of the nearly flat cone.
                if (s.psi != 0.0) {
                    EXPECT_NEAR(grad.flow_vector[i], dQ, 1e-6) << "component " << i << " psi " << s.psi;
                }
            }
        }
    }
}

TEST(Gradients, StrengthDerivativesAgreeWithCentralDifferences) {
    material_record m{};
    // Equal initial, peak and residual values make the strength independent of kappa and of the
    // thresholds left at zero, so the derivatives can be compared with yield_value at plain 28 and
    // 15.
    m[mat_phi0] = m[mat_phip] = m[mat_phir] = 28.0;
    m[mat_c0] = m[mat_cp] = m[mat_cr] = 15.0;
    const double deg = std::acos(-1.0) / 180;
    for (const vec4& sig : general_stresses) {
        const double hphi = 1e-4; // degrees
        // The step is taken in degrees but divided by its size in radians, because dF_dphi is a
        // derivative per radian. Without deg the quotient would be about 57 times too small.
        const double dphi =
            (yield_value(sig, 28.0 + hphi, 15.0) - yield_value(sig, 28.0 - hphi, 15.0)) / (2 * hphi * deg);
        const double dc = (yield_value(sig, 28.0, 15.0 + 1e-4) - yield_value(sig, 28.0, 15.0 - 1e-4)) / 2e-4;
        EXPECT_NEAR(dF_dphi(sig, 0.0, m), dphi, 1e-5);
        EXPECT_NEAR(dF_dc(sig, 0.0, m), dc, 1e-7);
    }
}

// Builds a material that peaks at the given values. For soil(30, 10, 12) cohesion runs 6, 12, 6
// and friction 25, 30, 25; at kappa = 0.01, halfway up the hardening branch, they are 9 and 27.5.
// Kw stays zero.
material_record soil(double phi, double psi, double c) {
    material_record m{};
    m[mat_E] = 20000, m[mat_nu] = 0.3;
    // Hardening in cohesion and friction, so A is not zero.
    m[mat_kc1] = 0.02, m[mat_kc2] = 0.03, m[mat_kc3] = 0.1;
    m[mat_c0] = 0.5 * c, m[mat_cp] = c, m[mat_cr] = 0.5 * c;
    m[mat_kf1] = 0.02, m[mat_kf2] = 0.03, m[mat_kf3] = 0.1;
    m[mat_phi0] = phi - 5, m[mat_phip] = phi, m[mat_phir] = phi - 5;
    // Dilatancy is this factor times the current friction angle, so the ratio gives exactly psi at
    // the peak. It also means phi must not be zero here.
    m[mat_psif] = psi / phi, m[mat_psir] = 0;
    return m;
}

// The product of dF_dsig and Dep eps vanishes only if the denominator is exactly b De a. The
// material hardens or softens, so a modulus A added to the denominator would show up as a nonzero
// product.
TEST(MaterialMatrix, TangentStaysOnTheYieldSurface) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // The third stress is triaxial compression with sin(theta) = 0.5, beyond the 0.49 limit, so
    // the corner gradients are exercised as well as the smooth ones.
    const vec4 stresses[] = {general_stresses[0], general_stresses[1], {{-100, -200, 0, -100}}};
    for (const vec4& sig : stresses) {
        for (double kappa : {0.005, 0.05}) {
            material_tangent t;
            material_matrix(1, sig, kappa, soil(30, 10, 12), t);
            for (int trial = 0; trial < 5; ++trial) {
                const vec4 eps{{1e-3 * unit(rng), 1e-3 * unit(rng), 1e-3 * unit(rng), 1e-3 * unit(rng)}};
                const vec4 dsig = t.Dep * eps;
                // The product of the two norms bounds the elastic part of the dot product, which
                // turns 1e-12 into a relative tolerance that does not depend on stiffness or
                // strain size.
                const double scale =
                    std::sqrt(dot(t.dF_dsig, t.dF_dsig)) * std::sqrt(dot(t.De * eps, t.De * eps));
                EXPECT_NEAR(dot(t.dF_dsig, dsig), 0.0, 1e-12 * scale);
            }
            EXPECT_NEAR(t.plastic_denominator, dot(t.flow_vector, t.De * t.dF_dsig), 1e-9);
        }
    }
}

TEST(MaterialMatrix, AssociatedFlowIsSymmetricNonAssociatedIsNot) {
    const vec4 sig = general_stresses[0];
    material_tangent assoc, nonassoc;
    // With psi equal to phi the dilatancy factor is 1, so both angles are 27.5 at this kappa and
    // flow vector and yield gradient coincide. The second material has factor 1/6 and a dilatancy
    // of about 4.6 degrees.
    material_matrix(1, sig, 0.01, soil(30, 30, 12), assoc);
    material_matrix(1, sig, 0.01, soil(30, 5, 12), nonassoc);
    double asym = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(assoc.Dep.a[i][j], assoc.Dep.a[j][i], 1e-9 * assoc.De.a[0][0]);
            asym += std::fabs(nonassoc.Dep.a[i][j] - nonassoc.Dep.a[j][i]);
        }
    EXPECT_GT(asym, 1.0);
}

TEST(MaterialMatrix, ElasticModeCopiesDeAndHardeningModulusSign) {
    const material_record m = soil(30, 10, 12);
    material_tangent t;
    material_matrix(0, general_stresses[1], 0.01, m, t);
    // Mode 0 must return this matrix unchanged, hence the exact comparison below.
    const mat4 De = elastic_matrix(m[mat_E], m[mat_nu], m[mat_Kw]);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(t.Dep.a[i][j], De.a[i][j]);
    // Hardening branch (kappa < 0.02) gives A > 0, softening (0.03..0.1) A < 0, residual 0.
    EXPECT_GT(hardening_modulus(general_stresses[1], 0.01, m), 0.0);
    EXPECT_LT(hardening_modulus(general_stresses[1], 0.05, m), 0.0);
    EXPECT_EQ(hardening_modulus(general_stresses[1], 0.2, m), 0.0);
}

TEST(MaterialMatrix, DegenerateStatesGiveFiniteMatrices) {
    struct row {
        const char* what;
        vec4 sig;
        material_record mat;
    };
    // The angles are overwritten after the call because soil(0, 0, 12) would compute psi / phi as
    // 0 / 0 and start from a friction angle of -5.
    material_record frictionless = soil(30, 0, 12);
    frictionless[mat_phi0] = frictionless[mat_phip] = frictionless[mat_phir] = 0.0;
    frictionless[mat_psif] = 0.0;
    const row rows[] = {
        {"phi = 0", general_stresses[0], frictionless},
        {"hydrostatic tension at the apex, psi = 0", {{30, 30, 0, 30}}, soil(30, 0, 12)},
        {"hydrostatic, psi > 0", {{30, 30, 0, 30}}, soil(30, 10, 12)},
    };
    // In the hydrostatic rows J is zero and its gradient vanishes. With psi = 0 the flow vector is
    // that gradient, so the plastic denominator vanishes too and an unguarded division would give
    // NaN.
    for (const row& r : rows) {
        material_tangent t;
        material_matrix(1, r.sig, 0.05, r.mat, t);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(t.Dep.a[i][j])) << r.what;
        EXPECT_TRUE(std::isfinite(t.hardening_modulus)) << r.what;
    }
}

} // namespace
} // namespace kestrin
