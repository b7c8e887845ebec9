// The four-node and nine-node quadrilaterals and the three- and six-node
// triangles: geometry, initial state, yield flag, patch test, and the
// consistency of stiffness and internal forces, for every kind.
#include "elements/element_kinds.h"
#include "material/elastic_matrix.h"
#include "material/yield_function.h"
#include "model/model_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace kestrin {
namespace {

struct point {
    double r, z;
};

// The helpers work on element 0 of the global model, whose nodes 0, 1, 2 and so on are the listed
// points, so a local node number is also the model's. Their switches let one test loop over
// several kinds; in the helpers with a default, a type without its own case is taken as Q8.
class ElementKinds : public ::testing::Test {
  protected:
    // Tests also call this inside their loops, since the model is global and a case must not see
    // what the previous one left there. The settings follow the reset so that it cannot undo them.
    void SetUp() override {
        reset_model();
        run_settings& s = model.settings;
        s.CritLimit = 1e-4;
        s.SSmax = 10;
        s.SStol = 1e-4;
        s.DEPuse = 1;
        s.ConsStress = 0.0;
        s.VpStepOpt = 1;
    }
    void define(int type, const std::vector<point>& xy) {
        int nodes[9];
        for (int i = 0; i < static_cast<int>(xy.size()); ++i) {
            add_node(i, xy[i].r, xy[i].z);
            nodes[i] = i;
        }
        // Called directly: the kind codes are reached through the mesh reader
        // only once the solution procedures dispatch them.
        switch (type) {
        case kind_T3:
            T3_Define(0, nodes);
            break;
        case kind_Q4:
            Q4_Define(0, nodes);
            break;
        case kind_T6:
            T6_Define(0, nodes);
            break;
        case kind_Q8:
            Q8_Define(0, nodes);
            break;
        case kind_Q9:
            Q9_Define(0, nodes);
            break;
        }
        // Strengths of 1e4 lie far above the stresses these tests produce, so the material answers
        // elastically; the yield flag test lowers them afterwards.
        material_record& m = model.elements[0].mat;
        m[mat_E] = 10000, m[mat_nu] = 0.3;
        m[mat_c0] = m[mat_cp] = m[mat_cr] = 1e4;
        m[mat_phi0] = m[mat_phip] = m[mat_phir] = 30;
    }
    static double det_at(int type, int g) {
        switch (type) {
        case kind_T3:
            return T3_BMatrix(0);
        case kind_Q4:
            return Q4_BMatrix(0, g);
        case kind_T6:
            return T6_BMatrix(0, g);
        case kind_Q9:
            return Q9_BMatrix(0, g);
        default:
            return Q8_BMatrix(0, g);
        }
    }
    static void gauss_xy(int type, int g, double& r, double& z) {
        switch (type) {
        case kind_T3:
            T3_GaussXY(0, r, z);
            return;
        case kind_Q4:
            Q4_GaussXY(0, g, r, z);
            return;
        case kind_T6:
            T6_GaussXY(0, g, r, z);
            return;
        case kind_Q9:
            Q9_GaussXY(0, g, r, z);
            return;
        default:
            Q8_GaussXY(0, g, r, z);
            return;
        }
    }
    static void stiffness(int type) {
        switch (type) {
        case kind_T3:
            T3_Stiffness(0);
            return;
        case kind_Q4:
            Q4_Stiffness(0);
            return;
        case kind_T6:
            T6_Stiffness(0);
            return;
        case kind_Q9:
            Q9_Stiffness(0);
            return;
        default:
            Q8_Stiffness(0);
            return;
        }
    }
    // vp picks one of two modes; the patch test runs both and expects the same strains and
    // stresses from them.
    static void stress(int type, int vp) {
        switch (type) {
        case kind_T3:
            T3_Stress(0, vp);
            return;
        case kind_Q4:
            Q4_Stress(0, vp);
            return;
        case kind_T6:
            T6_Stress(0, vp);
            return;
        case kind_Q9:
            Q9_Stress(0, vp);
            return;
        default:
            Q8_Stress(0, vp);
            return;
        }
    }
    static void fint(int type, int vp) {
        switch (type) {
        case kind_T3:
            T3_Fint(0, vp);
            return;
        case kind_Q4:
            Q4_Fint(0, vp);
            return;
        case kind_T6:
            T6_Fint(0, vp);
            return;
        case kind_Q9:
            Q9_Fint(0, vp);
            return;
        default:
            Q8_Fint(0, vp);
            return;
        }
    }
};

// Expected values for one element: the determinant at its Gauss points, the centre, and one volume
// per node in the order of nodes. The distorted shapes further down leave these zero or empty, as
// their tests do not compare them.
struct geometry_case {
    const char* name;
    int type;
    std::vector<point> nodes;
    double det;
    point centre;
    std::vector<double> volumes;
};

// The volumes are per radian about the axis and add up to the integral of r over the area: for Q4,
// 1/3 + 1/3 + 5/12 + 5/12 = 1.5, which is (2*2 - 1*1)/2 times the height 1. The determinant is a
// quarter of the area for the quadrilaterals and twice the area for the triangles, 2 * 0.5 = 1,
// and turns negative when the nodes run anticlockwise.
const geometry_case geometry_cases[] = {
    {"Q4 rectangle",
     kind_Q4,
     {{1, 0}, {1, 1}, {2, 1}, {2, 0}},
     0.25,
     {1.5, 0.5},
     {1. / 3, 1. / 3, 5. / 12, 5. / 12}},
    {"Q9 rectangle",
     kind_Q9,
     {{1, 0}, {1, 0.5}, {1, 1}, {1.5, 1}, {2, 1}, {2, 0.5}, {2, 0}, {1.5, 0}, {1.5, 0.5}},
     0.25,
     {1.5, 0.5},
     {1. / 36, 1. / 9, 1. / 36, 1. / 6, 1. / 18, 2. / 9, 1. / 18, 1. / 6, 2. / 3}},
    {"T3 clockwise", kind_T3, {{1, 0}, {1, 1}, {2, 0}}, 1.0, {4. / 3, 1. / 3}, {2. / 9, 2. / 9, 2. / 9}},
    {"T3 reversed", kind_T3, {{1, 0}, {2, 0}, {1, 1}}, -1.0, {4. / 3, 1. / 3}, {-2. / 9, -2. / 9, -2. / 9}},
    {"T6 triangle",
     kind_T6,
     {{1, 0}, {1, 0.5}, {1, 1}, {1.5, 0.5}, {2, 0}, {1.5, 0}},
     1.0,
     {4. / 3, 1. / 3},
     {0, 1. / 6, 0, 1. / 4, 0, 1. / 4}},
};

TEST_F(ElementKinds, JacobianCentreAndNodeVolumes) {
    for (const geometry_case& c : geometry_cases) {
        SetUp();
        define(c.type, c.nodes);
        for (int g = 0; g < kind_gauss_count(c.type); ++g)
            EXPECT_NEAR(det_at(c.type, g), c.det, 1e-14) << c.name;
        EXPECT_NEAR(element_min_det(0), c.det, 1e-14) << c.name;
        double r, z;
        element_centre(0, r, z);
        EXPECT_NEAR(r, c.centre.r, 1e-14) << c.name;
        EXPECT_NEAR(z, c.centre.z, 1e-14) << c.name;
        // element_node_volume counts nodes from 1, the expected list from 0.
        for (int k = 1; k <= kind_node_count(c.type); ++k)
            EXPECT_NEAR(element_node_volume(0, k), c.volumes[k - 1], 1e-14) << c.name << " node " << k;
    }
}

TEST_F(ElementKinds, SixNodeTrianglePointsSitAtMidEdgeNodes) {
    define(kind_T6, geometry_cases[4].nodes);
    // Gauss points 0, 1 and 2 belong to nodes 1, 5 and 3, so point 1 of this triangle lies at node
    // 5, (1.5, 0).
    const int node_of_point[3] = {1, 5, 3};
    for (int g = 0; g < 3; ++g) {
        double r, z;
        T6_GaussXY(0, g, r, z);
        EXPECT_NEAR(r, model.node_xy[node_of_point[g]][0], 1e-15);
        EXPECT_NEAR(z, model.node_xy[node_of_point[g]][1], 1e-15);
    }
}

TEST_F(ElementKinds, SixNodeTriangleWithAnEdgeOnTheAxisStaysFinite) {
    // Two triangles of a specimen cross-section; the first has its edge 0-2 on
    // the axis, so its first Gauss point (node 1) lies at r = 0.
    const std::vector<point> xy = {{0, 0},         {0, 0.038}, {0, 0.076},  {0.0095, 0.076}, {0.019, 0.076},
                                   {0.019, 0.038}, {0.019, 0}, {0.0095, 0}, {0.0095, 0.038}};
    for (int i = 0; i < 9; ++i) add_node(i, xy[i].r, xy[i].z);
    // The two triangles share the diagonal 0, 8, 4 of the rectangle, with node 8 as its mid node
    // in both.
    const int a[6] = {0, 1, 2, 3, 4, 8}, b[6] = {0, 8, 4, 5, 6, 7};
    T6_Define(0, a);
    T6_Define(1, b);
    for (int e = 0; e < 2; ++e) {
        material_record& m = model.elements[e].mat;
        m[mat_E] = 40000, m[mat_nu] = 0.3, m[mat_c0] = m[mat_cp] = m[mat_cr] = 1e4, m[mat_phir] = 30;
    }
    double r0, z0;
    T6_GaussXY(0, 0, r0, z0);
    // An exact zero is required, as otherwise the limit at the axis would not be exercised.
    ASSERT_EQ(r0, 0.0);
    T6_Stiffness(0);
    T6_Stiffness(1);
    for (int i = 0; i < 18; ++i)
        for (int j = 0; j < 18; ++j) ASSERT_TRUE(std::isfinite(model.Km[i][j])) << i << "," << j;
    // Uniform radial strain u_r = a r: the hoop strain on the axis is its limit a.
    for (int n = 0; n < 9; ++n) model.du[2 * n] = 1e-3 * model.node_xy[n][0];
    T6_Stress(0, 0);
    // Strain components are ordered radial, axial, shear, hoop. Index 3 is the hoop strain, for
    // which u_r / r would be 0 / 0 at this point.
    EXPECT_NEAR(model.elements[0].gp_dstrain[0][3], 1e-3, 1e-15);
    EXPECT_NEAR(model.elements[0].gp_dstrain[0][0], 1e-3, 1e-15);
    // With the axis held radially and the base axially the pair is stable:
    // no zero pivot in the remaining equations.
    const int fixed[] = {0, 1, 2, 4, 13, 15};
    // Unknown 2n is radial and 2n + 1 axial for node n. The fixed ones are 0, 2, 4 on the axis
    // nodes 0, 1, 2 and 1, 13, 15 on the base nodes 0, 6, 7, which leaves 12 of 18 free.
    std::vector<int> free_dofs;
    for (int i = 0; i < 18; ++i)
        if (std::find(std::begin(fixed), std::end(fixed), i) == std::end(fixed)) free_dofs.push_back(i);
    const int n = static_cast<int>(free_dofs.size());
    std::vector<double> K(n * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) K[i * n + j] = model.Km[free_dofs[i]][free_dofs[j]];
    for (int k = 0; k < n; ++k) { // symmetric positive definite: Cholesky-like elimination
        // Fatal, because the pivot is divided by below. The limit is relative to an entry of the
        // stiffness itself, so it does not depend on the size of E.
        ASSERT_GT(K[k * n + k], 1e-9 * model.Km[3][3]) << "zero-energy mode at pivot " << k;
        for (int i = k + 1; i < n; ++i) {
            const double f = K[i * n + k] / K[k * n + k];
            // This clears column k below the pivot. No rows are swapped, so each pivot shows the
            // stiffness left once the earlier unknowns are eliminated.
            for (int j = k; j < n; ++j) K[i * n + j] -= f * K[k * n + j];
        }
    }
}

TEST_F(ElementKinds, DefineWritesInitialStressIntoTheKindsPointsOnly) {
    for (const geometry_case& c : geometry_cases) {
        SetUp();
        // Has to stand between SetUp, which sets it to 0, and define, which writes the initial
        // stress into the element.
        model.settings.ConsStress = -70;
        define(c.type, c.nodes);
        const int points = kind_gauss_count(c.type);
        // Runs over nine point slots and not just the kind's own: for T6, slots 0 to 2 hold -70
        // and slots 3 to 8 must stay 0.
        for (int g = 0; g < 9; ++g) {
            const double expected = g < points ? -70 : 0;
            EXPECT_EQ(model.elements[0].gp_stress[g][0], expected) << c.name << " point " << g;
            EXPECT_EQ(model.elements[0].gp_stress[g][2], 0.0);
            EXPECT_EQ(model.elements[0].gp_yield_value[g], -1.0);
        }
    }
}

TEST_F(ElementKinds, YieldFlagOfTheFourNodeQuadrilateralIgnoresTheTolerance) {
    struct row {
        int type;
        int flag_half_below; // F = -0.5 CritLimit
    };
    const row rows[] = {{kind_Q4, 0}, {kind_Q8, 1}, {kind_Q9, 1}, {kind_T3, 1}, {kind_T6, 1}};
    // A stress state with F = -34.64 for c = 0, and the zero stress with F = 0.
    const vec4 below{{-100, -200, 0, -100}};
    const double F_below = yield_value(below, 30.0, 0.0);
    for (const row& r : rows) {
        for (const geometry_case& c : geometry_cases) {
            if (c.type != r.type) continue;
            struct state {
                vec4 sig;
                int expected;
            };
            const state states[] = {{below, r.flag_half_below}, {{{0, 0, 0, 0}}, 1}};
            for (const state& s : states) {
                SetUp();
                define(c.type, c.nodes);
                // F_below is about -34.64, so the limit becomes about 69.28 and the stress state
                // sits halfway into the tolerance band below yield. The Q4 row expects no flag
                // there, while at F = 0 the flag is expected whatever the row.
                model.settings.CritLimit = -2.0 * F_below; // F_below = -0.5 CritLimit
                material_record& m = model.elements[0].mat;
                // Set after define, which writes 1e4 into them; with these at zero, the zero
                // stress state lies exactly at F = 0.
                m[mat_c0] = m[mat_cp] = m[mat_cr] = 0.0;
                for (int g = 0; g < kind_gauss_count(c.type); ++g)
                    store4(s.sig, model.elements[0].gp_stress[g]);
                // No displacement increments are set, so it is the stored stress that gets judged.
                stress(c.type, 0);
                for (int g = 0; g < kind_gauss_count(c.type); ++g)
                    EXPECT_EQ(model.elements[0].gp_plastic[g], s.expected)
                        << c.name << " F " << model.elements[0].gp_yield_value[g];
            }
        }
    }
}

// Distorted elements of every kind (straight or curved sides, nodes listed
// clockwise with r to the right and z upward).
const geometry_case distorted[] = {
    {"Q4", kind_Q4, {{0.2, 0.1}, {0.35, 1.3}, {1.9, 1.0}, {1.6, -0.2}}, 0, {}, {}},
    {"Q8",
     kind_Q8,
     {{0.2, 0.1}, {0.3, 0.7}, {0.35, 1.3}, {1.1, 1.2}, {1.9, 1.0}, {1.8, 0.4}, {1.6, -0.2}, {0.9, -0.1}},
     0,
     {},
     {}},
    {"Q9",
     kind_Q9,
     {{0.2, 0.1},
      {0.3, 0.7},
      {0.35, 1.3},
      {1.1, 1.2},
      {1.9, 1.0},
      {1.8, 0.4},
      {1.6, -0.2},
      {0.9, -0.1},
      {1.0, 0.6}},
     0,
     {},
     {}},
    {"T3", kind_T3, {{0.3, 0.1}, {0.5, 1.2}, {1.7, 0.2}}, 0, {}, {}},
    {"T6", kind_T6, {{0.3, 0.1}, {0.42, 0.63}, {0.5, 1.2}, {1.1, 0.75}, {1.7, 0.2}, {1.0, 0.1}}, 0, {}, {}},
};

TEST_F(ElementKinds, PatchTestReproducesALinearFieldInBothModes) {
    // The field is u_r = a r + b z + u0 and u_z = c r + d z + 0.3, so the radial, axial and shear
    // strains are a, d and b + c everywhere, while 0.3 is a rigid axial shift without strain.
    const double a = 2e-4, b = -1e-4, c = 3e-4, d = -5e-4, u0 = 1e-4;
    const mat4 De = elastic_matrix(10000, 0.3, 0);
    for (const geometry_case& k : distorted) {
        for (int vp : {0, 1}) {
            SetUp();
            define(k.type, k.nodes);
            ASSERT_GT(element_min_det(0), 0.0) << k.name;
            for (int n = 0; n < model.node_count; ++n) {
                model.du[2 * n] = a * model.node_xy[n][0] + b * model.node_xy[n][1] + u0;
                model.du[2 * n + 1] = c * model.node_xy[n][0] + d * model.node_xy[n][1] + 0.3;
            }
            // With a time step of 1 the same expected numbers serve both modes.
            model.Dt = 1.0;
            stress(k.type, vp);
            for (int g = 0; g < kind_gauss_count(k.type); ++g) {
                double r_g, z_g;
                gauss_xy(k.type, g, r_g, z_g);
                // The hoop strain u_r / r varies over the element even for this linear field, so
                // it is evaluated at each point's own radius, which must not be zero.
                const vec4 eps{{a, d, b + c, (a * r_g + b * z_g + u0) / r_g}};
                const vec4 sig = De * eps;
                for (int i = 0; i < 4; ++i) {
                    EXPECT_NEAR(model.elements[0].gp_dstrain[g][i], eps[i], 1e-13) << k.name << " vp " << vp;
                    EXPECT_NEAR(model.elements[0].gp_dstress[g][i], sig[i], 1e-8) << k.name << " vp " << vp;
                }
            }
        }
    }
}

TEST_F(ElementKinds, StiffnessSymmetricWithAxialNullSpaceAndConsistentWithInternalForces) {
    for (const geometry_case& k : distorted) {
        SetUp();
        define(k.type, k.nodes);
        stiffness(k.type);
        const int n = model.dof_count;
        double scale = 0;
        for (int i = 0; i < n; ++i) scale = std::fmax(scale, std::fabs(model.Km[i][i]));
        for (int i = 0; i < n; ++i) {
            double axial = 0;
            for (int j = 0; j < n; ++j) {
                EXPECT_NEAR(model.Km[i][j], model.Km[j][i], 1e-12 * scale) << k.name;
                // Odd columns are axial unknowns, so their sum is the row's force under a unit
                // axial shift of the whole element, which must vanish. A radial shift has no such
                // check, because it stretches the hoop direction and does cause forces.
                if (j % 2 == 1) axial += model.Km[i][j];
            }
            EXPECT_NEAR(axial, 0.0, 1e-11 * scale) << k.name << " row " << i;
        }
        // The sine gives uneven small values, so that no symmetry in the displacements can hide an
        // error.
        for (int i = 0; i < n; ++i) model.du[i] = 1e-4 * std::sin(1.0 + 0.7 * i);
        // The point stresses have to be up to date before the internal forces are formed. With
        // zero initial stress and an elastic response, those forces must equal Km times du.
        stress(k.type, 0);
        fint(k.type, 0);
        for (int i = 0; i < n; ++i) {
            double Ku = 0;
            for (int j = 0; j < n; ++j) Ku += model.Km[i][j] * model.du[j];
            EXPECT_NEAR(model.f_int[i], Ku, 1e-9 * scale) << k.name << " dof " << i;
        }
    }
}

} // namespace
} // namespace kestrin
