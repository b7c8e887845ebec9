// Geometry of the eight-node quadrilateral: Gauss rule, Jacobian, centre,
// nodal volumes, B matrix (rigid motion, hoop strain, linear patch) and the
// kind-neutral mesh-time helpers.
#include "elements/element_kinds.h"
#include "elements/gauss_rules.h"
#include "model/model_store.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrin {
namespace {

// r in [1, 2], z in [0, 1], listed clockwise from (1, 0) with r to the right
// and z upward; mid-edge nodes at the mid-points.
const double rectangle_cw[8][2] = {{1, 0}, {1, 0.5}, {1, 1}, {1.5, 1}, {2, 1}, {2, 0.5}, {2, 0}, {1.5, 0}};

class Q8Geometry : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_model();
        model.settings.ConsStress = -50.0;
    }
    // Defines element 0 on nodes 0..7 placed at xy.
    void define(const double xy[8][2], int type = kind_Q8) {
        int nodes[9];
        for (int i = 0; i < 8; ++i) {
            add_node(i, xy[i][0], xy[i][1]);
            nodes[i] = i;
        }
        element_define(0, type, nodes);
    }
    // Strain at point g for the nodal displacements u (16 values).
    static void strain_at(int g, const double u[16], double eps[4]) {
        Q8_BMatrix(0, g);
        for (int k = 0; k < 4; ++k) {
            eps[k] = 0.0;
            for (int j = 0; j < 16; ++j) eps[k] += b_q8[k][j] * u[j];
        }
    }
};

TEST(GaussRule3x3, MomentsOfTheRule) {
    double w = 0.0, wxi2 = 0.0, wxi2eta2 = 0.0;
    for (const gauss_point& p : gauss_3x3) {
        w += p.w;
        wxi2 += p.w * p.xi * p.xi;
        wxi2eta2 += p.w * p.xi * p.xi * p.eta * p.eta;
    }
    EXPECT_NEAR(w, 4.0, 1e-14);
    EXPECT_NEAR(wxi2, 4.0 / 3.0, 1e-14);
    EXPECT_NEAR(wxi2eta2, 4.0 / 9.0, 1e-14);
    // Point order: corners counter-clockwise from (-a, -a), mid-edges from below, centre.
    EXPECT_LT(gauss_3x3[0].xi, 0.0);
    EXPECT_LT(gauss_3x3[0].eta, 0.0);
    EXPECT_GT(gauss_3x3[1].xi, 0.0);
    EXPECT_EQ(gauss_3x3[4].xi, 0.0);
    EXPECT_LT(gauss_3x3[4].eta, 0.0);
    EXPECT_GT(gauss_3x3[5].xi, 0.0);
    EXPECT_EQ(gauss_3x3[8].xi, 0.0);
    EXPECT_NEAR(gauss_3x3[2].xi * gauss_3x3[2].xi, 0.6, 1e-15);
}

TEST_F(Q8Geometry, ShapeFunctionsArePartitionOfUnity) {
    for (int g = 0; g < 9; ++g) {
        double N[9];
        Q8_Shape(g, N);
        double sum = 0.0;
        for (int i = 0; i < 8; ++i) sum += N[i];
        EXPECT_NEAR(sum, 1.0, 1e-14) << "point " << g;
        EXPECT_EQ(N[8], 0.0);
    }
}

TEST_F(Q8Geometry, RectangleJacobianCentreAndNodeVolumes) {
    define(rectangle_cw);
    for (int g = 0; g < 9; ++g) EXPECT_NEAR(Q8_BMatrix(0, g), 0.25, 1e-14) << "point " << g;
    EXPECT_NEAR(element_min_det(0), 0.25, 1e-14);

    double r, z;
    element_centre(0, r, z);
    EXPECT_NEAR(r, 1.5, 1e-14);
    EXPECT_NEAR(z, 0.5, 1e-14);

    const double expected[8] = {-5.0 / 36, 4.0 / 9, -5.0 / 36, 0.5, -1.0 / 9, 5.0 / 9, -1.0 / 9, 0.5};
    double sum = 0.0;
    for (int k = 1; k <= 8; ++k) {
        const double v = element_node_volume(0, k);
        EXPECT_NEAR(v, expected[k - 1], 1e-13) << "node " << k;
        sum += v;
    }
    EXPECT_NEAR(sum, 1.5, 1e-13); // integral of r dA
}

TEST_F(Q8Geometry, CounterClockwiseListFlipsSigns) {
    // Same rectangle, listed in the opposite sense: every integral changes sign.
    double ccw[8][2];
    for (int i = 0; i < 8; ++i) {
        ccw[i][0] = rectangle_cw[(8 - i) % 8][0];
        ccw[i][1] = rectangle_cw[(8 - i) % 8][1];
    }
    define(ccw);
    for (int g = 0; g < 9; ++g) EXPECT_NEAR(Q8_BMatrix(0, g), -0.25, 1e-14);
    EXPECT_NEAR(element_min_det(0), -0.25, 1e-14);
    // Node k of the reversed list is node (8 - (k - 1)) % 8 + 1 of the clockwise one.
    const double cw_volume[8] = {-5.0 / 36, 4.0 / 9, -5.0 / 36, 0.5, -1.0 / 9, 5.0 / 9, -1.0 / 9, 0.5};
    for (int k = 1; k <= 8; ++k)
        EXPECT_NEAR(element_node_volume(0, k), -cw_volume[(9 - k) % 8], 1e-13) << "node " << k;
}

TEST_F(Q8Geometry, DefineResetsStateAndWritesInitialStress) {
    model.elements[0].gp_hardening[3] = 7.0;
    model.elements[0].gp_strain[5][1] = 1.0;
    model.elements[0].mat[mat_E] = 1000.0;
    define(rectangle_cw);
    const element_record& el = model.elements[0];
    EXPECT_EQ(model.element_count, 1);
    EXPECT_EQ(el.type, kind_Q8);
    EXPECT_EQ(el.mat[mat_E], 0.0);
    for (int g = 0; g < 9; ++g) {
        EXPECT_EQ(el.gp_stress[g][0], -50.0);
        EXPECT_EQ(el.gp_stress[g][1], -50.0);
        EXPECT_EQ(el.gp_stress[g][2], 0.0);
        EXPECT_EQ(el.gp_stress[g][3], -50.0);
        EXPECT_EQ(el.gp_yield_value[g], -1.0);
        EXPECT_EQ(el.gp_hardening[g], 0.0);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(el.gp_strain[g][k], 0.0);
    }
}

TEST_F(Q8Geometry, RigidAxialTranslationGivesNoStrain) {
    define(rectangle_cw);
    double u[16] = {};
    for (int i = 0; i < 8; ++i) u[2 * i + 1] = 0.37;
    for (int g = 0; g < 9; ++g) {
        double eps[4];
        strain_at(g, u, eps);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(eps[k], 0.0, 1e-14) << "point " << g << " component " << k;
    }
}

TEST_F(Q8Geometry, UniformRadialDisplacementGivesOnlyHoopStrain) {
    define(rectangle_cw);
    const double c = 0.01;
    double u[16] = {};
    for (int i = 0; i < 8; ++i) u[2 * i] = c;
    for (int g = 0; g < 9; ++g) {
        double eps[4], r_g, z_g;
        strain_at(g, u, eps);
        Q8_GaussXY(0, g, r_g, z_g);
        EXPECT_NEAR(eps[0], 0.0, 1e-14);
        EXPECT_NEAR(eps[1], 0.0, 1e-14);
        EXPECT_NEAR(eps[2], 0.0, 1e-14);
        EXPECT_NEAR(eps[3], c / r_g, 1e-14);
    }
}

TEST_F(Q8Geometry, LinearDisplacementFieldReproducedOnDistortedElement) {
    // A general straight-sided quadrilateral (mid-edge nodes at the mid-points):
    // the serendipity interpolation holds a linear field exactly, so every
    // point sees the exact strain of u_r = a r + b z + u0, u_z = c r + d z + v0.
    const double corners[4][2] = {{0.2, 0.1}, {0.35, 1.3}, {1.9, 1.0}, {1.6, -0.2}};
    double xy[8][2];
    for (int k = 0; k < 4; ++k) {
        const double* p = corners[k];
        const double* q = corners[(k + 1) % 4];
        xy[2 * k][0] = p[0];
        xy[2 * k][1] = p[1];
        xy[2 * k + 1][0] = 0.5 * (p[0] + q[0]);
        xy[2 * k + 1][1] = 0.5 * (p[1] + q[1]);
    }
    define(xy);
    const double a = 2e-3, b = -1e-3, c = 4e-3, d = -3e-3, u0 = 1e-3, v0 = 0.5;
    double u[16];
    for (int i = 0; i < 8; ++i) {
        u[2 * i] = a * xy[i][0] + b * xy[i][1] + u0;
        u[2 * i + 1] = c * xy[i][0] + d * xy[i][1] + v0;
    }
    for (int g = 0; g < 9; ++g) {
        double eps[4], r_g, z_g;
        strain_at(g, u, eps);
        Q8_GaussXY(0, g, r_g, z_g);
        EXPECT_NEAR(eps[0], a, 1e-13) << "point " << g;
        EXPECT_NEAR(eps[1], d, 1e-13) << "point " << g;
        EXPECT_NEAR(eps[2], b + c, 1e-13) << "point " << g;
        EXPECT_NEAR(eps[3], (a * r_g + b * z_g + u0) / r_g, 1e-13) << "point " << g;
    }
}

TEST(ElementKinds, CodesCountsAndReachability) {
    struct row {
        int code;
        int nodes;
        int points;
    };
    const row rows[] = {{3, 3, 1}, {4, 4, 4}, {6, 6, 3}, {8, 8, 9},
                        {9, 9, 9}, {0, 0, 0}, {5, 0, 0}, {-8, 0, 0}};
    for (const row& r : rows) {
        EXPECT_EQ(kind_node_count(r.code), r.nodes) << "code " << r.code;
        EXPECT_EQ(kind_gauss_count(r.code), r.points) << "code " << r.code;
        if (r.nodes == 0) {
            EXPECT_FALSE(kind_is_known(r.code)) << "code " << r.code;
        }
    }
    for (int code : {3, 4, 6, 8, 9}) EXPECT_TRUE(kind_is_known(code)) << "code " << code;
}

TEST_F(Q8Geometry, UnknownKindIsNotRegistered) {
    const int nodes[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    element_define(0, 7, nodes);
    EXPECT_EQ(model.element_count, 0);
    element_define(max_elements, kind_Q8, nodes); // outside the table: ignored
    EXPECT_EQ(model.element_count, 0);
}

} // namespace
} // namespace kestrin
