// Response of the eight-node quadrilateral: stiffness, stress update in both
// modes, pore pressure, yield flag, viscoplastic update and internal forces.
#include "elements/element_kinds.h"
#include "material/elastic_matrix.h"
#include "material/strength_laws.h"
#include "material/yield_function.h"
#include "model/model_store.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrin {
namespace {

// Checks the Q8 routines on a single element, number 0, held in the global model. A test places
// the nodes, fills the element record or the nodal increments in model.du, runs the routines and
// compares what they leave behind. Q8_Stiffness fills model.Km. Q8_Stress turns du into strain and
// stress increments, pore pressure, yield value and plastic flag at the Gauss points. Q8_Visco
// works from the stored yield value and flow direction, and Q8_Fint turns point stresses into
// model.f_int. Order matters: nodes and element come first, and Q8_Fint needs the point stresses
// already written.
const double rectangle[8][2] = {{1, 0}, {1, 0.5}, {1, 1}, {1.5, 1}, {2, 1}, {2, 0.5}, {2, 0}, {1.5, 0}};

// A general straight-sided quadrilateral listed clockwise (r right, z up).
void distorted_nodes(double xy[8][2]) {
    // The smallest r is 0.2, so no node lies on the axis and the hoop strain u_r / r stays finite.
    const double corners[4][2] = {{0.2, 0.1}, {0.35, 1.3}, {1.9, 1.0}, {1.6, -0.2}};
    for (int k = 0; k < 4; ++k) {
        const double* p = corners[k];
        const double* q = corners[(k + 1) % 4];
        xy[2 * k][0] = p[0], xy[2 * k][1] = p[1];
        // Corners take even numbers and mid-edge nodes odd ones; node 1 is at (0.275, 0.7), and
        // the wrap at k = 3 puts node 7 at (0.9, -0.05). Exact mid-points keep the edges straight
        // and evenly mapped.
        xy[2 * k + 1][0] = 0.5 * (p[0] + q[0]), xy[2 * k + 1][1] = 0.5 * (p[1] + q[1]);
    }
}

class Q8Response : public ::testing::Test {
  protected:
    void SetUp() override {
        // The model is global, so without this reset nodes, stiffness and forces of the previous
        // test would carry over.
        reset_model();
        run_settings& s = model.settings;
        s.CritLimit = 1e-4;
        s.SSmax = 10;
        s.SStol = 1e-4;
        s.DEPuse = 1;
        // Starting from zero stress leaves only what the increments produce, which the comparisons
        // with De * eps and Km * u rely on.
        s.ConsStress = 0.0;
        s.PoreP0 = 0.0;
        s.VpStepOpt = 1;
    }
    // Node i is also local position i, so its radial and axial unknowns are 2i and 2i + 1
    // throughout these tests. Tests that want other material values must set them after this call,
    // which writes its own.
    void define(const double xy[8][2]) {
        int nodes[8];
        for (int i = 0; i < 8; ++i) {
            add_node(i, xy[i][0], xy[i][1]);
            nodes[i] = i;
        }
        Q8_Define(0, nodes);
        material_record& m = model.elements[0].mat;
        m[mat_E] = 10000, m[mat_nu] = 0.3;
        // Strains here are of order 1e-4, so with E = 10000 the stresses stay in single figures,
        // far below 1e4.
        m[mat_c0] = m[mat_cp] = m[mat_cr] = 1e4; // strong enough to stay elastic
        m[mat_phi0] = m[mat_phip] = m[mat_phir] = 30;
        m[mat_psir] = 10;
    }
    // du from a linear field u_r = a r + b z + u0, u_z = c r + d z + v0.
    static void linear_field(double a, double b, double c, double d, double u0, double v0) {
        // Reads the coordinates back from the model, so define() must have run. The resulting
        // strains are eps_r = a, eps_z = d, shear b + c and hoop u_r / r.
        for (int n = 0; n < model.node_count; ++n) {
            const double r = model.node_xy[n][0], z = model.node_xy[n][1];
            model.du[2 * n] = a * r + b * z + u0;
            model.du[2 * n + 1] = c * r + d * z + v0;
        }
    }
    // One row of Km * u. It reads dof_count entries of u, which is why callers size their vectors
    // with max_dofs.
    static double Km_times(int i, const double* u) {
        double s = 0;
        for (int j = 0; j < model.dof_count; ++j) s += model.Km[i][j] * u[j];
        return s;
    }
};

TEST_F(Q8Response, ElasticStiffnessIsSymmetricWithAxialTranslationInItsNullSpace) {
    double xy[8][2];
    distorted_nodes(xy);
    define(xy);
    Q8_Stiffness(0);
    double u[max_dofs] = {};
    for (int n = 0; n < 8; ++n) u[2 * n + 1] = 1.0;
    double scale = 0;
    for (int i = 0; i < 16; ++i) scale = std::fmax(scale, std::fabs(model.Km[i][i]));
    // An all-zero matrix would pass the symmetry and null-space checks below, whose tolerances
    // scale with this value.
    ASSERT_GT(scale, 0.0);
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j)
            EXPECT_NEAR(model.Km[i][j], model.Km[j][i], 1e-12 * scale) << i << "," << j;
        EXPECT_NEAR(Km_times(i, u), 0.0, 1e-11 * scale) << "row " << i;
        EXPECT_GT(model.Km[i][i], 0.0) << "row " << i;
    }
    // A radial translation strains the hoop direction, so it is resisted.
    double ur[max_dofs] = {};
    for (int n = 0; n < 8; ++n) ur[2 * n] = 1.0;
    double work = 0;
    for (int i = 0; i < 16; ++i) work += ur[i] * Km_times(i, ur);
    EXPECT_GT(work, 0.0);
}

TEST_F(Q8Response, PatchTestReproducesAUniformStrainAtEveryPoint) {
    double xy[8][2];
    distorted_nodes(xy);
    define(xy);
    const double a = 2e-4, b = -1e-4, c = 3e-4, d = -5e-4;
    linear_field(a, b, c, d, 1e-4, 0.2);
    const mat4 De = elastic_matrix(10000, 0.3, 0);
    for (int vp : {0, 1}) {
        model.Dt = 1.0;
        // Mode 0 adds to the stored increments, so each pass must start from zero.
        for (int g = 0; g < 9; ++g)
            for (int k = 0; k < 4; ++k)
                model.elements[0].gp_dstrain[g][k] = model.elements[0].gp_dstress[g][k] = 0;
        Q8_Stress(0, vp);
        const element_record& el = model.elements[0];
        for (int g = 0; g < 9; ++g) {
            double r_g, z_g;
            Q8_GaussXY(0, g, r_g, z_g);
            // Component order is radial, axial, shear, hoop. Shear is the full b + c = 2e-4, not
            // half of it; only the hoop term varies from point to point.
            const vec4 eps{{a, d, b + c, (a * r_g + b * z_g + 1e-4) / r_g}};
            const vec4 sig = De * eps;
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(el.gp_dstrain[g][k], eps[k], 1e-14)
                    << "vp " << vp << " point " << g << " comp " << k;
                EXPECT_NEAR(el.gp_dstress[g][k], sig[k], 1e-9)
                    << "vp " << vp << " point " << g << " comp " << k;
            }
            EXPECT_EQ(el.gp_xy[g][0], r_g);
            EXPECT_EQ(el.gp_xy[g][1], z_g);
            EXPECT_EQ(el.gp_plastic[g], 0);
        }
    }
}

TEST_F(Q8Response, InternalForcesOfAnElasticStepEqualStiffnessTimesDisplacement) {
    double xy[8][2];
    distorted_nodes(xy);
    define(xy);
    Q8_Stiffness(0);
    // A general (non-linear) displacement field.
    for (int i = 0; i < 16; ++i) model.du[i] = 1e-4 * std::sin(1.0 + 0.7 * i);
    // Must precede Q8_Fint, which integrates the stresses left here. Stiffness and internal forces
    // then agree only if both use the same B matrix and integration weights.
    Q8_Stress(0, 0);
    Q8_Fint(0, 0);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(model.f_int[i], Km_times(i, model.du), 1e-9) << "dof " << i;
}

TEST_F(Q8Response, NewtonRaphsonAccumulatesViscoplasticReplaces) {
    define(rectangle);
    const mat4 De = elastic_matrix(10000, 0.3, 0);
    for (int vp : {0, 1}) {
        for (int g = 0; g < 9; ++g)
            for (int k = 0; k < 4; ++k)
                model.elements[0].gp_dstrain[g][k] = model.elements[0].gp_dstress[g][k] = 0;
        linear_field(1e-4, 0, 0, -2e-4, 0, 0);
        Q8_Stress(0, vp);
        linear_field(0, 3e-4, 0, -1e-4, 0, 0);
        Q8_Stress(0, vp);
        // Mode 0 gives -2e-4 - 1e-4 = -3e-4; mode 1 keeps just the second call's -1e-4.
        const double sum_z = vp == 0 ? -3e-4 : -1e-4; // eps_z of both calls, or of the last only
        const element_record& el = model.elements[0];
        for (int g = 0; g < 9; ++g) {
            EXPECT_NEAR(el.gp_dstrain[g][1], sum_z, 1e-15) << "vp " << vp;
            const vec4 eps = load4(el.gp_dstrain[g]);
            const vec4 sig = De * eps;
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(el.gp_dstress[g][k], sig[k], 1e-9) << "vp " << vp;
        }
    }
}

TEST_F(Q8Response, PorePressureBelongsToTheStrainOfTheReportedStress) {
    define(rectangle);
    model.settings.PoreP0 = 15.0;
    model.elements[0].mat[mat_Kw] = 50000;
    // Radial and hoop strains are zero, so the volumetric strain is the axial one: -1e-3 - 2e-4 =
    // -1.2e-3. The expected pressure is 15 - 60 = -45, which needs both the committed and the
    // current part.
    for (int g = 0; g < 9; ++g) model.elements[0].gp_strain[g][1] = -1e-3; // committed axial strain
    linear_field(0, 0, 0, -2e-4, 0, 0);                                    // this step: eps_z = -2e-4
    Q8_Stress(0, 0);
    for (int g = 0; g < 9; ++g)
        EXPECT_NEAR(model.elements[0].gp_pore_pressure[g], 15.0 + 50000 * -1.2e-3, 1e-9);
}

TEST_F(Q8Response, YieldFlagThresholdIsStrictlyBeyondMinusCritLimit) {
    define(rectangle);
    const vec4 sig0{{-100, -200, 0, -100}};
    model.elements[0].mat[mat_c0] = model.elements[0].mat[mat_cp] = model.elements[0].mat[mat_cr] = 0.0;
    const double F = yield_value(sig0, 30.0, 0.0); // -34.64
    struct row {
        double crit;
        int plastic;
    };
    // The flag requires F > -CritLimit. In the first row the two are equal, so it stays 0; a
    // slightly larger limit moves the threshold below F and sets it; a slightly smaller one moves
    // it above F.
    const row rows[] = {{-F, 0}, {-F * (1 + 1e-12), 1}, {-F * (1 - 1e-12), 0}};
    for (const row& r : rows) {
        model.settings.CritLimit = r.crit;
        for (int g = 0; g < 9; ++g) {
            store4(sig0, model.elements[0].gp_stress[g]);
            store4(vec4{{0, 0, 0, 0}}, model.elements[0].gp_dstress[g]);
        }
        // With no displacement the stress remains exactly sig0, which allows the exact comparison
        // with F below.
        for (double& x : model.du) x = 0.0;
        Q8_Stress(0, 0);
        for (int g = 0; g < 9; ++g) {
            EXPECT_EQ(model.elements[0].gp_yield_value[g], F);
            EXPECT_EQ(model.elements[0].gp_plastic[g], r.plastic) << "CritLimit " << r.crit;
        }
    }
}

TEST_F(Q8Response, StiffnessIsElasticUnlessTangentRequested) {
    define(rectangle);
    element_record& el = model.elements[0];
    el.mat[mat_c0] = el.mat[mat_cp] = el.mat[mat_cr] = 5.0;
    // Stress and flag are written by hand, so the choice of tangent is tested without depending on
    // Q8_Stress.
    for (int g = 0; g < 9; ++g) {
        store4(vec4{{-100, -200, 10, -100}}, el.gp_stress[g]);
        el.gp_plastic[g] = 1;
    }
    Q8_Stiffness(0);
    double plastic[16][16];
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) plastic[i][j] = model.Km[i][j];
    // The yielded matrix has been copied out; clearing lets the next stiffness start from zero.
    clear_Km();
    model.settings.DEPuse = 0;
    Q8_Stiffness(0);
    const double elastic_00 = model.Km[0][0];
    clear_Km();
    for (int g = 0; g < 9; ++g) el.gp_plastic[g] = 0;
    model.settings.DEPuse = 1;
    Q8_Stiffness(0);
    // Switching DEPuse off with the flags set must give the same entry as leaving it on with no
    // point flagged.
    EXPECT_EQ(model.Km[0][0], elastic_00);
    double diff = 0;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) diff += std::fabs(plastic[i][j] - model.Km[i][j]);
    EXPECT_GT(diff, 1.0) << "the tangent at yielded points differs from the elastic stiffness";
}

TEST_F(Q8Response, ViscoplasticUpdateOnlyBeyondTheSurface) {
    define(rectangle);
    element_record& el = model.elements[0];
    model.Dt = 0.5;
    const vec4 flow{{0.1, -0.3, 0.05, 0.1}};
    for (int g = 0; g < 9; ++g) {
        // Point 0 sits exactly on the surface, F = 0, which does not count as beyond it.
        el.gp_yield_value[g] = g == 0 ? 0.0 : 2.0;
        store4(flow, el.gp_flow[g]);
        store4(vec4{{1e-3, 0, 0, 0}}, el.gp_vp_strain[g]);
        // The nines are stale values: the update must zero them at point 0 and replace them, not
        // add to them, elsewhere.
        store4(vec4{{9, 9, 9, 9}}, el.gp_vp_stress[g]);
        el.gp_hardening[g] = 0.01;
    }
    Q8_Visco(0);
    const mat4 De = elastic_matrix(10000, 0.3, 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(el.gp_vp_stress[0][k], 0.0);
    EXPECT_EQ(el.gp_vp_strain[0][0], 1e-3);
    EXPECT_EQ(el.gp_hardening[0], 0.01);
    // The multiplier is Dt * F = 0.5 * 2.0 = 1, so the strain increment equals the flow vector and
    // the radial strain becomes 0.001 + 0.1 = 0.101. Hardening grows by the same multiplier.
    const vec4 dvp = (0.5 * 2.0) * flow;
    const vec4 relax = De * dvp;
    for (int g = 1; g < 9; ++g) {
        EXPECT_NEAR(el.gp_hardening[g], 0.01 + 1.0, 1e-15);
        EXPECT_NEAR(el.gp_vp_strain[g][0], 1e-3 + dvp[0], 1e-15);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(el.gp_vp_stress[g][k], relax[k], 1e-9);
    }
    // Relaxation loads come from gp_vp_stress in viscoplastic mode.
    Q8_Fint(0, 1);
    // Radial forces are summed because hoop stress gives them a net resultant, whereas axial ones
    // cancel: an axial translation causes no strain.
    double total_r = 0;
    for (int n = 0; n < 8; ++n) total_r += model.f_int[2 * n];
    EXPECT_NE(total_r, 0.0);
}

} // namespace
} // namespace kestrin
