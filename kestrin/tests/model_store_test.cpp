// The model store's operations: the reset state, nodes and their unknowns,
// force accumulation, the constraint table's capacity, angle conversion.
#include "model/model_store.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

// The model is one global object that outlives each test. SetUp runs before every test, so each
// starts from a reset of known dirt and not from what the previous test left behind.
class ModelStore : public ::testing::Test {
  protected:
    void SetUp() override {
        // Dirty every table the reset must clean.
        model.Km[max_dofs - 1][max_dofs - 1] = 5.0;
        model.f_act[max_dofs - 1] = 5.0;
        model.f_int[0] = 5.0;
        model.du[3] = 5.0;
        // A cleared record holds 20 in both values, so these zeros count as dirt.
        model.constraints[4] = {3, 0.0, 0.0};
        model.constraint_count = 5;
        model.node_count = 7;
        model.dof_count = 14;
        model.element_count = 2;
        model.elements[3].gp_yield_value[8] = 2.0;
        model.elements[3].gp_stress[8][3] = -7.0;
        model.elements[3].mat[mat_E] = 100.0;
        // This entry and monitor_count are set to prove the opposite: the reset has to leave them
        // as they are.
        model.materials[7][mat_E] = 123.0;
        model.monitor_count = 3;
        reset_model();
    }
};

TEST_F(ModelStore, ResetEmptiesTablesButLeavesInputTablesToTheirReaders) {
    EXPECT_EQ(model.Km[max_dofs - 1][max_dofs - 1], 0.0);
    EXPECT_EQ(model.f_act[max_dofs - 1], 0.0);
    EXPECT_EQ(model.f_int[0], 0.0);
    EXPECT_EQ(model.du[3], 0.0);
    EXPECT_EQ(model.constraint_count, 0);
    EXPECT_EQ(model.node_count, 0);
    EXPECT_EQ(model.dof_count, 0);
    EXPECT_EQ(model.element_count, 0);
    for (const constraint_record& c : model.constraints) {
        EXPECT_EQ(c.node, 0);
        EXPECT_EQ(c.value_r, 20.0);
        EXPECT_EQ(c.value_z, 20.0);
    }
    for (const element_record& el : model.elements) {
        for (int g = 0; g < max_gauss_points; ++g) {
            // The cleared yield value is negative, which means inside the yield surface; zero
            // would put the point on it.
            EXPECT_EQ(el.gp_yield_value[g], -1.0);
            EXPECT_EQ(el.gp_stress[g][3], 0.0);
        }
        EXPECT_EQ(el.mat[mat_E], 0.0);
    }
    EXPECT_EQ(model.materials[7][mat_E], 123.0);
    EXPECT_EQ(model.monitor_count, 3);
}

// Node i owns unknowns 2i and 2i + 1, so dof_count is twice node_count: 6 after three nodes and 24
// when the table is full.
TEST_F(ModelStore, NodesOwnTwoUnknownsEachUpToTwelve) {
    add_node(0, 0.0, 0.0);
    add_node(1, 0.1, 0.0);
    add_node(2, 0.1, 0.2);
    EXPECT_EQ(model.node_count, 3);
    EXPECT_EQ(model.dof_count, 6);
    EXPECT_EQ(model.node_xy[2][1], 0.2);
    for (int i = 3; i < max_nodes; ++i) add_node(i, 0.0, 0.0);
    EXPECT_EQ(model.dof_count, 24);
    EXPECT_LE(model.dof_count, max_dofs);
    add_node(max_nodes, 1.0, 1.0); // beyond the table: refused
    EXPECT_EQ(model.node_count, max_nodes);
}

TEST_F(ModelStore, ForcesAccumulateOnTheNodesUnknowns) {
    add_nodal_force(3, 0.5, -1.0);
    add_nodal_force(3, 0.25, -2.0);
    // Node 3 maps to entries 6 and 7. The forces are exact binary fractions, so the sums can be
    // compared without a tolerance.
    EXPECT_EQ(model.f_act[6], 0.75);
    EXPECT_EQ(model.f_act[7], -3.0);
    // Node 11 is the last one, and its entries 22 and 23 belong to the separate internal force
    // table.
    add_internal_force(11, 1.0, 2.0);
    EXPECT_EQ(model.f_int[22], 1.0);
    EXPECT_EQ(model.f_int[23], 2.0);
    add_nodal_force(12, 1.0, 1.0); // no such node: nothing written
    add_nodal_force(-1, 1.0, 1.0);
    // Summing the whole table catches a refused force that landed on some other unknown, since
    // either call would add 2.
    double sum = 0.0;
    for (double f : model.f_act) sum += f;
    EXPECT_EQ(sum, 0.75 - 3.0);
}

TEST_F(ModelStore, ConstraintTableRefusesTheEleventhRecord) {
    for (int i = 0; i < max_constraints; ++i) EXPECT_TRUE(add_constraint(i, 0.0, 20.0));
    // A full table is reported through the return value, so callers have to check it; the count
    // and the last record stay untouched.
    EXPECT_FALSE(add_constraint(11, 0.0, 0.0));
    EXPECT_EQ(model.constraint_count, max_constraints);
    EXPECT_EQ(model.constraints[9].node, 9);
}

TEST(AngleConversion, DegreesAndRadians) {
    // EXPECT_DOUBLE_EQ allows a few units in the last place, which the round trip below may need.
    EXPECT_DOUBLE_EQ(deg_to_rad(180.0), 3.141592653589793);
    EXPECT_DOUBLE_EQ(rad_to_deg(deg_to_rad(30.0)), 30.0);
    EXPECT_EQ(deg_to_rad(1.0), 0.017453292519943295);
}

} // namespace
} // namespace kestrin
