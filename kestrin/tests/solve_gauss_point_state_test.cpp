// Counting of yielded points and the start and commit of a load step.
#include "model/model_store.h"
#include "solve/gauss_point_state.h"

#include <gtest/gtest.h>

namespace {

using namespace kestrin;

// The two elements differ in points in use, nine against four, so a loop bound taken from the
// wrong element or from the array size changes the results checked here.
class TwoElements : public ::testing::Test {
  protected:
    void SetUp() override {
        // The tests share one global store, so the reset has to come before the fields below are
        // set.
        reset_model();
        model.settings.CritLimit = 0.01;
        model.element_count = 2;
        model.elements[0].type = kind_Q8;
        model.elements[1].type = kind_Q4; // four points in use, five unused slots
    }
};

TEST_F(TwoElements, CountsOnlyPointsInUse) {
    element_record& q8 = model.elements[0];
    element_record& q4 = model.elements[1];
    q8.gp_plastic[0] = 1;
    q8.gp_yield_value[0] = 0.02; // plastic and violated
    // Slot 8 is the last of the nine, so a loop ending one short would miss it.
    q8.gp_plastic[8] = 1;
    q8.gp_yield_value[8] = 0.01; // at the limit: plastic, not violated
    q4.gp_plastic[3] = 1;
    q4.gp_yield_value[3] = 0.5;
    q4.gp_plastic[4] = 1; // unused slot of a four-point element
    q4.gp_yield_value[4] = 0.5;
    // Plastic are points 0 and 8 of the first element and 3 of the second. Only 0.02 and 0.5
    // exceed the limit 0.01; counting slot 4 as well would give 4 and 3.
    const point_counts c = count_points();
    EXPECT_EQ(c.plastic, 3);
    EXPECT_EQ(c.violated, 2);
}

TEST_F(TwoElements, CommitAddsIncrementsOfPointsInUseAndClearsAllSlots) {
    element_record& q4 = model.elements[1];
    for (int g = 0; g < max_gauss_points; ++g)
        for (int k = 0; k < 4; ++k) {
            q4.gp_stress[g][k] = -100.0;
            q4.gp_strain[g][k] = 0.001;
            q4.gp_dstress[g][k] = -5.0;
            q4.gp_dstrain[g][k] = 0.002;
        }
    q4.gp_hardening[0] = 0.3;
    commit_increment();
    for (int g = 0; g < max_gauss_points; ++g) {
        const bool used = g < 4;
        // Points 0 to 3 become -100 - 5 = -105; slots 4 to 8 keep their total although their
        // increments are cleared too.
        EXPECT_DOUBLE_EQ(q4.gp_stress[g][3], used ? -105.0 : -100.0) << "point " << g;
        EXPECT_DOUBLE_EQ(q4.gp_strain[g][0], used ? 0.003 : 0.001) << "point " << g;
        EXPECT_EQ(q4.gp_dstress[g][1], 0.0);
        EXPECT_EQ(q4.gp_dstrain[g][2], 0.0);
    }
    // Hardening has no increment to add, so the commit must leave it as it was.
    EXPECT_DOUBLE_EQ(q4.gp_hardening[0], 0.3);
}

TEST_F(TwoElements, BeginIncrementClearsIncrementsKeepsTotals) {
    element_record& q8 = model.elements[0];
    q8.gp_stress[2][1] = -50.0;
    q8.gp_dstress[2][1] = -1.0;
    q8.gp_dstrain[2][1] = -1e-4;
    // The viscoplastic strain and stress belong to one step and restart from zero with the
    // increments.
    q8.gp_vp_strain[2][0] = 1e-5;
    q8.gp_vp_stress[2][3] = 2.0;
    q8.gp_hardening[2] = 0.01;
    begin_increment();
    EXPECT_EQ(q8.gp_dstress[2][1], 0.0);
    EXPECT_EQ(q8.gp_dstrain[2][1], 0.0);
    EXPECT_EQ(q8.gp_vp_strain[2][0], 0.0);
    EXPECT_EQ(q8.gp_vp_stress[2][3], 0.0);
    EXPECT_EQ(q8.gp_stress[2][1], -50.0);
    EXPECT_EQ(q8.gp_hardening[2], 0.01);
}

} // namespace
