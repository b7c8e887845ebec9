// Elasticity, invariants, strength laws and the Mohr-Coulomb yield function.
#include "material/elastic_matrix.h"
#include "material/invariants.h"
#include "material/material_matrix.h"
#include "material/strength_laws.h"
#include "material/yield_function.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrin {
namespace {

// Checks the soil model's building blocks from elastic stiffness and stress invariants up to the
// strength laws, the gradients and the tangent assembled from them. Expected values come from
// closed forms, worked tables or central differences; the last test instead rebuilds the tangent's
// gradients from the lower-level functions. Stress vectors run r, z, shear, theta with tension
// positive, friction and dilatancy angles are in degrees, and the Lode angle is in radians. The
// tests share only constant data and helpers that build fresh values, so their order does not
// matter.
const double pi = std::acos(-1.0);

TEST(ElasticMatrix, EntriesWithAndWithoutPoreFluid) {
    struct row {
        double E, nu, Kw, a, b, G;
    };
    // With E 10000 and nu 0.25, lambda and G are both 4000, so the diagonal is lambda + 2G =
    // 12000. Pore fluid stiffness Kw adds to every normal entry, diagonal or not (12000 + 50000 =
    // 62000), and leaves the shear entry alone.
    const row rows[] = {
        {10000, 0.25, 0, 12000, 4000, 4000},
        {10000, 0.25, 50000, 62000, 54000, 4000},
        {10000, 0.0, 300, 10300, 300, 5000},
    };
    for (const row& r : rows) {
        const mat4 D = elastic_matrix(r.E, r.nu, r.Kw);
        const double expected[4][4] = {
            {r.a, r.b, 0, r.b}, {r.b, r.a, 0, r.b}, {0, 0, r.G, 0}, {r.b, r.b, 0, r.a}};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(D.a[i][j], expected[i][j], 1e-9)
                    << "E " << r.E << " Kw " << r.Kw << " at " << i << j;
    }
}

TEST(ElasticMatrix, VolumetricStrainGivesEqualNormalStresses) {
    const double E = 8000, nu = 0.3, eps = 1e-3;
    const vec4 s = elastic_matrix(E, nu, 0) * vec4{{eps, eps, 0, eps}};
    // Equal normal strains give (a + 2b) eps = E eps / (1 - 2 nu), here 8000 * 0.001 / 0.4 = 20.
    // Index 2 is the shear component and is checked separately.
    for (int i : {0, 1, 3}) EXPECT_NEAR(s[i], E * eps / (1 - 2 * nu), 1e-9);
    EXPECT_EQ(s[2], 0.0);
}

TEST(Invariants, LodeAngleOfCompressionExtensionAndHydrostaticStates) {
    struct row {
        vec4 sig;
        double theta;
    };
    const row rows[] = {
        {{{-100, -200, 0, -100}}, pi / 6}, // triaxial compression (tension positive)
        {{{-100, -50, 0, -100}}, -pi / 6}, // triaxial extension
        {{{-100, -100, 0, -100}}, 0.0},    // hydrostatic
        {{{-100, -200, 0, -150}}, 0.0},    // intermediate principal stress in the middle
    };
    // The tolerance is loose because at +-pi/6 the sine of 3 theta reaches +-1, where an inverse
    // sine magnifies a rounding error of 1e-16 to nearly 1e-8.
    for (const row& r : rows) EXPECT_NEAR(lode_angle(r.sig), r.theta, 1e-7) << r.sig[1] << " " << r.sig[3];
}

TEST(YieldFunction, CompressionStateFromTheLiterature) {
    const vec4 sig{{-100, -200, 0, -100}};
    EXPECT_NEAR(mean_stress(sig), -133.333333, 1e-5);
    EXPECT_NEAR(std::sqrt(j2_invariant(sig)), 57.735027, 1e-5);
    const double s30 = 0.5;
    EXPECT_NEAR(mc_shape(pi / 6, 30.0), 2 * std::sqrt(3.0) * s30 / (3 - s30), 1e-12);
    // By hand: 57.735 - 0.69282 * 133.333 = -34.64, negative because the state lies inside the
    // yield surface.
    EXPECT_NEAR(yield_value(sig, 30.0, 0.0), -34.64, 5e-3);
}

TEST(YieldFunction, HydrostaticStateAndFrictionlessLimit) {
    const vec4 hydro{{-40, -40, 0, -40}};
    const double phi = 25.0, c = 12.0;
    const double s = std::sin(phi * pi / 180), t = std::tan(phi * pi / 180);
    // With J zero and a Lode angle of 0 the shape factor reduces to sin(phi), leaving only the
    // friction term: -0.4226 * (25.73 + 40), about -27.8.
    EXPECT_NEAR(yield_value(hydro, phi, c), -s * (c / t - (-40)), 1e-10);
    // phi = 0: the Tresca limit J cos(theta) = c, finite everywhere.
    const vec4 sig{{-100, -200, 0, -100}};
    // As phi goes to 0 the shape factor vanishes while c / tan(phi) grows without bound; their
    // product tends to c / cos(theta), so the value here is 57.735 - 23.094 = 34.64.
    EXPECT_NEAR(yield_value(sig, 0.0, 20.0), std::sqrt(j2_invariant(sig)) - 20.0 / std::cos(pi / 6), 1e-10);
}

material_record law_material() {
    // Cohesion and friction get identical numbers so that one table of expected values serves both
    // laws. Entries not set here stay zero, so a test that needs stiffness must add E and nu
    // itself.
    material_record m{};
    m[mat_kc1] = 0.01, m[mat_kc2] = 0.02, m[mat_kc3] = 0.05;
    m[mat_c0] = 20, m[mat_cp] = 35, m[mat_cr] = 25;
    m[mat_kf1] = 0.01, m[mat_kf2] = 0.02, m[mat_kf3] = 0.05;
    m[mat_phi0] = 20, m[mat_phip] = 35, m[mat_phir] = 25;
    m[mat_psif] = 0.5, m[mat_psir] = 4;
    return m;
}

TEST(StrengthLaws, BranchesSlopesAndSignSymmetry) {
    const material_record m = law_material();
    struct row {
        double kappa, value, slope, dilatancy;
    };
    // At 0.005 the ramp is half way from 20 to 35, giving 27.5 with slope 15 / 0.01. At 0.03 a
    // third of the softening from 0.02 to 0.05 is done, so strength has lost 10/3 and dilatancy
    // has moved a third of the way from 17.5 to 4.
    const row rows[] = {
        {0.005, 27.5, 1500, 13.75},                          // hardening
        {0.015, 35, 0, 17.5},                                // peak plateau
        {0.03, 35 - 10.0 / 3, -1000.0 / 3, 17.5 - 13.5 / 3}, // softening
        {0.1, 25, 0, 4},                                     // residual
    };
    for (const row& r : rows) {
        // The laws depend on the magnitude of kappa. The slope is also taken with respect to that
        // magnitude, so it keeps its sign when kappa is negative.
        for (double k : {r.kappa, -r.kappa}) {
            EXPECT_NEAR(cohesion(k, m), r.value, 1e-9) << k;
            EXPECT_NEAR(friction_angle(k, m), r.value, 1e-9) << k;
            EXPECT_NEAR(dilatancy_angle(k, m), r.dilatancy, 1e-9) << k;
            EXPECT_NEAR(dc_dkappa(k, m), r.slope, 1e-6) << k;
            // The friction law returns degrees but its slope is per radian measure, hence the
            // factor pi / 180.
            EXPECT_NEAR(dphi_dkappa(k, m), r.slope * pi / 180, 1e-6) << k;
        }
    }
    EXPECT_NEAR(cohesion(0.03, m), 31.67, 5e-3);

    material_record zero = m;
    // With all thresholds at zero the residual value must hold from kappa 0 onwards, with no
    // division by a zero-length branch.
    zero[mat_kc1] = zero[mat_kc2] = zero[mat_kc3] = 0;
    for (double k : {0.0, 0.001, 1.0}) {
        EXPECT_EQ(cohesion(k, zero), 25.0);
        EXPECT_EQ(dc_dkappa(k, zero), 0.0);
    }
}

// A peak angle of 0: the friction hardens as phir - (phir - phi0)
// exp(-h / kf1), the closed form at kf1 and far beyond it, never above phir,
// its slope the derivative of that form (against central differences); the
// dilatancy is psif times it up to kf2, then linear to psir at kf3.
TEST(StrengthLaws, FrictionWithoutPeakHardensTowardsTheResidualAngle) {
    material_record m = law_material();
    m[mat_phip] = 0.0;
    m[mat_phi0] = 10.0, m[mat_phir] = 34.0;
    m[mat_kf1] = 0.01, m[mat_kf2] = 0.03, m[mat_kf3] = 0.05;
    m[mat_psif] = -0.4, m[mat_psir] = 12.0;
    ASSERT_TRUE(hardens_without_peak(m));
    ASSERT_FALSE(hardens_without_peak(law_material()));
    const double e = std::exp(1.0);
    struct row {
        double kappa, friction;
    };
    const row rows[] = {{0.0, 10.0}, {0.01, 34.0 - 24.0 / e}, {0.02, 34.0 - 24.0 / (e * e)}, {1.0, 34.0}};
    for (const row& r : rows)
        for (double k : {r.kappa, -r.kappa}) EXPECT_NEAR(friction_angle(k, m), r.friction, 1e-9) << k;
    double previous = friction_angle(0.0, m);
    for (int i = 1; i <= 400; ++i) {
        // The smallest k is far larger than h, so the central difference never straddles kappa 0,
        // where the dependence on magnitude puts a kink.
        const double k = 0.0005 * i, h = 1e-7;
        const double phi = friction_angle(k, m);
        EXPECT_GE(phi, previous) << k;
        EXPECT_LE(phi, m[mat_phir]) << k;
        previous = phi;
        const double central = (friction_angle(k + h, m) - friction_angle(k - h, m)) / (2.0 * h);
        // The absolute part of the tolerance matters at large k, where the slope has decayed
        // almost to zero and rounding dominates the difference quotient.
        EXPECT_NEAR(dphi_dkappa(k, m), central * pi / 180, 1e-5 * std::fabs(central * pi / 180) + 1e-9) << k;
    }
    // Since kf2 is three times kf1, the friction there is 34 - 24 / e^3, about 32.81, and the
    // dilatancy turns at about -13.12. At 0.04, midway to kf3, it is the mean of that and 12.
    const double turn = -0.4 * (34.0 - 24.0 / (e * e * e));
    EXPECT_NEAR(dilatancy_angle(0.005, m), -0.4 * friction_angle(0.005, m), 1e-9);
    EXPECT_NEAR(dilatancy_angle(0.03 - 1e-12, m), turn, 1e-6);
    EXPECT_NEAR(dilatancy_angle(0.04, m), (turn + 12.0) / 2.0, 1e-9);
    EXPECT_NEAR(dilatancy_angle(0.2, m), 12.0, 1e-12);
}

TEST(Gradients, ZeroDilatancyFlowsDeviatorically) {
    const vec4 sig{{-80, -200, 25, -120}};
    const invariant_gradient_set inv = invariant_gradients(sig);
    const flow_gradients smooth = smooth_gradients(sig, inv, 30.0, 0.0, 10.0);
    // The Lode angle passed here need not match the stress: at zero dilatancy the potential's
    // shape factor is zero, so only the gradient of J remains.
    const flow_gradients corner = corner_gradients(pi / 6, inv, 30.0, 0.0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(smooth.flow_vector[i], inv.dJ_dsig[i], 1e-36);
        EXPECT_EQ(corner.flow_vector[i], inv.dJ_dsig[i]);
    }
}

TEST(Gradients, HydrostaticStressGivesFiniteGradients) {
    // J is zero here, so gradients that divide by it would be 0/0; both must come back as exact
    // zeros.
    const invariant_gradient_set inv = invariant_gradients(vec4{{7, 7, 0, 7}});
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(inv.dJ_dsig[i], 0.0);
        EXPECT_EQ(inv.dtheta_dsig[i], 0.0);
    }
}

// Stress (sr, sz, st) = (-100, -200, x) with sin(theta) = target, found by bisection.
vec4 stress_with_sin_theta(double target) {
    double lo = -150, hi = -100; // theta runs from 0 to pi/6 over this interval
    // The target must lie between 0 and 0.5. Two hundred halvings exhaust double precision, so the
    // bracket is as tight as it can get.
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (std::sin(lode_angle(vec4{{-100, -200, 0, mid}})) < target ? lo : hi) = mid;
    }
    return {{-100, -200, 0, 0.5 * (lo + hi)}};
}

TEST(MaterialMatrix, CornerGradientsOnlyBeyondSinTheta049) {
    material_record m = law_material();
    m[mat_E] = 10000, m[mat_nu] = 0.3;
    // The two targets straddle the switch, just short of the corner itself at sin(pi/6) = 0.5.
    for (double target : {0.49 - 1e-6, 0.49 + 1e-6}) {
        const vec4 sig = stress_with_sin_theta(target);
        const double theta = lode_angle(sig);
        material_tangent t;
        material_matrix(1, sig, 0.0, m, t);
        const invariant_gradient_set inv = invariant_gradients(sig);
        const flow_gradients expected =
            target > 0.49
                ? corner_gradients(theta, inv, friction_angle(0, m), dilatancy_angle(0, m))
                : smooth_gradients(sig, inv, friction_angle(0, m), dilatancy_angle(0, m), cohesion(0, m));
        const flow_gradients other =
            target > 0.49
                ? smooth_gradients(sig, inv, friction_angle(0, m), dilatancy_angle(0, m), cohesion(0, m))
                : corner_gradients(theta, inv, friction_angle(0, m), dilatancy_angle(0, m));
        double diff_other = 0;
        for (int i = 0; i < 4; ++i) {
            // Exact equality is intended: the same function on the same inputs must give identical
            // bits. The kappa of 0 passed to the tangent therefore has to match the one used in
            // the strength laws above.
            EXPECT_EQ(t.dF_dsig[i], expected.dF_dsig[i]) << target;
            EXPECT_EQ(t.flow_vector[i], expected.flow_vector[i]) << target;
            diff_other += std::fabs(t.dF_dsig[i] - other.dF_dsig[i]);
        }
        EXPECT_GT(diff_other, 1e-6) << "the two gradient forms must differ here to tell them apart";
    }
}

} // namespace
} // namespace kestrin
