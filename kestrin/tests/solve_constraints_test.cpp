// Supports and prescribed displacements in the global equations: the free
// unknowns must come out as for the system reduced by the held ones.
#include "model/model_store.h"
#include "solve/constraints.h"
#include "solve/linear_algebra.h"

#include <gtest/gtest.h>

namespace {

using namespace kestrin;

// Two nodes (four unknowns) with a symmetric positive definite stiffness and a
// load; the tests hold some components and compare with the reduced system.
class TwoNodeSystem : public ::testing::Test {
  protected:
    static constexpr double K[4][4] = {{10, 2, -3, 1}, {2, 8, 1, -2}, {-3, 1, 12, 4}, {1, -2, 4, 9}};
    static constexpr double f[4] = {1.0, -2.0, 3.0, 0.5};

    void SetUp() override {
        reset_model();
        add_node(0, 0.0, 0.0);
        add_node(1, 1.0, 0.0);
        load_equations();
    }
    static void load_equations() {
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) model.Km[i][j] = K[i][j];
            model.f_act[i] = f[i];
        }
    }
    // Solves by elimination of the constraints, as the procedures do.
    static void solve(double share = 1.0) {
        apply_constraints(share);
        ASSERT_EQ(GAUSS(), 0);
        impose_constraints(f, share);
    }
    // Solution of the free unknowns i0, i1 with unknown d held at v.
    static void reduced_solution(int d, double v, int i0, int i1, int i2, double x[3]) {
        const int idx[3] = {i0, i1, i2};
        reset_model();
        add_node(0, 0.0, 0.0);
        add_node(1, 1.0, 0.0);
        model.dof_count = 3;
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) model.Km[a][b] = K[idx[a]][idx[b]];
            model.f_act[a] = f[idx[a]] - K[idx[a]][d] * v;
        }
        ASSERT_EQ(GAUSS(), 0);
        for (int a = 0; a < 3; ++a) x[a] = model.du[a];
    }
};

struct HeldComponentCase {
    const char* name;
    double value_r; // constraint record of node 1
    double value_z;
    bool held; // axial component of node 1 (unknown 3) held at value_z
};

class HeldComponent : public TwoNodeSystem, public ::testing::WithParamInterface<HeldComponentCase> {};

TEST_P(HeldComponent, FreeUnknownsMatchReducedSystem) {
    const HeldComponentCase& c = GetParam();
    add_constraint(1, c.value_r, c.value_z);
    solve();
    const double du[4] = {model.du[0], model.du[1], model.du[2], model.du[3]};
    if (!c.held) {
        // nothing held: the plain solution of K u = f
        load_equations();
        model.constraint_count = 0;
        ASSERT_EQ(GAUSS(), 0);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(du[i], model.du[i], 1e-13);
        return;
    }
    EXPECT_DOUBLE_EQ(du[3], c.value_z);
    double x[3];
    reduced_solution(3, c.value_z, 0, 1, 2, x);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(du[a], x[a], 1e-13) << "unknown " << a;
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldComponent,
                         ::testing::Values(HeldComponentCase{"FixedSupport", 20.0, 0.0, true},
                                           HeldComponentCase{"PrescribedValue", 20.0, 0.01, true},
                                           HeldComponentCase{"NegativeJustBelowTwenty", 20.0, -19.99, true},
                                           HeldComponentCase{"TwentyIsFree", 20.0, 20.0, false},
                                           HeldComponentCase{"TwentyFiveIsFree", 25.0, -25.0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TwoNodeSystem, ResidualRowsOfHeldComponentsAreZero) {
    add_constraint(0, 0.0, 0.0);
    solve();
    EXPECT_EQ(model.f_act[0], 0.0);
    EXPECT_EQ(model.f_act[1], 0.0);
    EXPECT_DOUBLE_EQ(model.f_act[2], f[2]);
    EXPECT_DOUBLE_EQ(model.f_act[3], f[3]);
    EXPECT_EQ(model.du[0], 0.0);
    EXPECT_EQ(model.du[1], 0.0);
}

TEST_F(TwoNodeSystem, ComponentNamedTwiceFirstValueDrivesLastValueStays) {
    add_constraint(1, 20.0, 0.02);
    add_constraint(1, 20.0, 0.05);
    solve();
    EXPECT_DOUBLE_EQ(model.du[3], 0.05);
    double x[3];
    reduced_solution(3, 0.02, 0, 1, 2, x);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(model.du[a], x[a], 1e-13) << "unknown " << a;
}

TEST_F(TwoNodeSystem, ZeroCorrectionHoldsPrescribedComponentStill) {
    // Later iterations of a step: the support has already moved; the
    // correction must leave it where it is and solve as for a fixed support.
    add_constraint(1, 20.0, 0.01);
    solve(0.0);
    EXPECT_EQ(model.du[3], 0.0);
    double x[3];
    reduced_solution(3, 0.0, 0, 1, 2, x);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(model.du[a], x[a], 1e-13);
}

TEST_F(TwoNodeSystem, AddFreeForcesSkipsHeldComponentsAndKeepsInternalForces) {
    add_constraint(0, 20.0, 0.0);
    for (int i = 0; i < 4; ++i) {
        model.f_act[i] = 1.0;
        model.f_int[i] = 10.0 * (i + 1);
    }
    add_free_forces();
    const double expected[4] = {11.0, 1.0, 31.0, 41.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(model.f_act[i], expected[i]);
        EXPECT_DOUBLE_EQ(model.f_int[i], 10.0 * (i + 1));
    }
}

TEST_F(TwoNodeSystem, RecordOfNodeOutsideMeshIsIgnored) {
    add_constraint(7, 0.0, 0.0);
    model.du[14] = model.du[15] = 123.0; // slots of node 7 must stay untouched
    solve();
    EXPECT_EQ(model.du[14], 123.0);
    EXPECT_EQ(model.du[15], 123.0);
    const double du[4] = {model.du[0], model.du[1], model.du[2], model.du[3]};
    load_equations();
    model.constraint_count = 0;
    ASSERT_EQ(GAUSS(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(du[i], model.du[i], 1e-13);
}

} // namespace
