// Chromosome layout, window placement and decoding of genotypes.
#include <gtest/gtest.h>

#include "coding.h"
#include "test_support.h"

namespace {

using namespace dorn;

struct DecodeCase {
    int coding;
    u8 genes[3]; // least significant first
    double expected;
};

// Three bits give 2^3 - 1 = 7 steps over a window from 0 to 7, so one step is 1.0 and the expected
// value is the decoded integer itself.
TEST(Decoding, BinaryAndGrayTable) {
    auto s = dorn_test::NewState();
    s->params.NVariabs = 1;
    s->var[0].Bits = 3;
    s->var[0].XLmin = 0.0;
    s->var[0].XLmax = 7.0;
    const DecodeCase cases[] = {
        {0, {1, 0, 1}, 5.0}, {1, {1, 0, 1}, 6.0}, // Gray: b2 = 1, b1 = 0^1 = 1, b0 = 1^1 = 0
        {0, {0, 0, 0}, 0.0}, {1, {0, 0, 0}, 0.0},
        {0, {1, 1, 1}, 7.0}, {1, {1, 1, 1}, 5.0}, // Gray 111 is binary 101
        {1, {0, 0, 1}, 7.0},                      // Gray 100 is binary 111: the largest value
        {2, {1, 0, 1}, 5.0},                      // any coding other than 1 is plain binary
    };
    for (const DecodeCase& c : cases) {
        s->params.Coding = static_cast<u8>(c.coding);
        Individual x;
        // Gene 0 has weight 1 and gene 2 weight 4; genes {0, 0, 1} are thus the string 100 when
        // written with the most significant bit first.
        for (int k = 0; k < 3; ++k) x.genotype[k] = c.genes[k];
        EXPECT_DOUBLE_EQ(DecodeVariable(*s, x.genotype, 0), c.expected)
            << "coding " << c.coding << " genes " << int(c.genes[0]) << int(c.genes[1]) << int(c.genes[2]);
    }
}

// A value is XLmin plus the integer times the width divided by 2^Bits - 1. Variable 0 gives 10 + 2
// * 15 / 15 = 12 and variable 1 gives -1 + 1 * 3 / 3 = 0.
TEST(Decoding, MapsOntoTheWindowAndLeavesTheGenotype) {
    auto s = dorn_test::NewState();
    s->params.NVariabs = 2;
    s->params.PopSize = 2;
    s->params.Coding = 1;
    s->var[0] = Variable{};
    s->var[0].Bits = 4;
    s->var[0].XLmin = 10.0;
    s->var[0].XLmax = 25.0;
    s->var[1].Bits = 2;
    // Variable 1 starts right after the four genes of variable 0, so it reads genes 4 and 5.
    s->var[1].StartPos = 4;
    s->var[1].XLmin = -1.0;
    s->var[1].XLmax = 2.0;
    const u8 genes[6] = {1, 1, 0, 0, 1, 0}; // Gray 0011 -> binary 0010 = 2; Gray 01 -> 01 = 1
    for (int k = 0; k < 6; ++k) s->pop[1].genotype[k] = genes[k];
    DecodeAll(*s);
    // Decoding a second time would give other phenotypes if the first pass had turned the Gray
    // genes into binary in place.
    DecodeAll(*s);
    EXPECT_DOUBLE_EQ(s->pop[1].phenotype[0], 10.0 + 2.0 * 15.0 / 15.0);
    EXPECT_DOUBLE_EQ(s->pop[1].phenotype[1], 0.0);
    EXPECT_DOUBLE_EQ(s->pop[0].phenotype[0], 10.0); // all-zero string: the window's lower end
    for (int k = 0; k < 6; ++k) EXPECT_EQ(s->pop[1].genotype[k], genes[k]);
}

// StartPos is the running sum of the bits before a variable: 0, 10, 20 up to 170, and the total of
// 18 * 10 becomes LChrom. The generation counter starts at 1, while HCcounter stays 0 until a
// window is placed.
TEST(InitRun, LaysOutEighteenVariablesOfTenBits) {
    auto s = dorn_test::NewState();
    s->params.NVariabs = 18;
    s->params.PopSize = 30;
    s->params.RadiusFactor = 0.25;
    for (int i = 0; i < 18; ++i) {
        s->var[i].Bits = 10;
        s->var[i].Max = 1.0;
    }
    InitRun(*s);
    EXPECT_EQ(s->LChrom, 180);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(s->var[i].StartPos, 10 * i);
    EXPECT_EQ(s->IterGA, 1);
    EXPECT_EQ(s->DIauto, 1);
    EXPECT_EQ(s->DImpact, 1);
    EXPECT_EQ(s->HCcounter, 0);
    EXPECT_EQ(s->ActualPopSize, 30);
}

// The radius is 0.25 * 100 = 25, and the centre limits lie one radius inside the range, at 25 and
// 75. A centre at 75 puts the window's upper end exactly at 100, so the full width of 50 always
// fits.
TEST(PlaceWindow, QuarterRadiusWindowsStayInsideTheRange) {
    auto s = dorn_test::NewState();
    s->params.NVariabs = 1;
    s->params.RadiusFactor = 0.25;
    s->var[0].Bits = 8;
    s->var[0].Max = 100.0;
    InitRun(*s);
    EXPECT_DOUBLE_EQ(s->var[0].Radius, 25.0);
    EXPECT_DOUBLE_EQ(s->var[0].LimitMin, 25.0);
    EXPECT_DOUBLE_EQ(s->var[0].LimitMax, 75.0);
    // The centre is drawn at random, so the bounds are checked over many placements and not on a
    // single lucky one.
    for (int round = 1; round <= 200; ++round) {
        PlaceWindow(*s);
        const Variable& v = s->var[0];
        ASSERT_GE(v.Center, 25.0);
        ASSERT_LE(v.Center, 75.0);
        ASSERT_DOUBLE_EQ(v.XLmax - v.XLmin, 50.0); // never cut
        ASSERT_EQ(s->HCcounter, round % 256);      // once per call, not per variable
    }
}

// The radius of 0.6 * 20 = 12 exceeds half the range, which leaves no room for a centre one radius
// away from both ends. The window is then centred at 0, and its ends are the bounds -10 and 10
// instead of -12 and 12.
TEST(PlaceWindow, WideRadiusCoversTheWholeRangeFromItsMiddle) {
    auto s = dorn_test::NewState();
    s->params.NVariabs = 1;
    s->params.RadiusFactor = 0.6;
    s->var[0].Bits = 8;
    s->var[0].Min = -10.0;
    s->var[0].Max = 10.0;
    InitRun(*s);
    PlaceWindow(*s);
    EXPECT_DOUBLE_EQ(s->var[0].Center, 0.0);
    EXPECT_DOUBLE_EQ(s->var[0].XLmin, -10.0);
    EXPECT_DOUBLE_EQ(s->var[0].XLmax, 10.0);
}

} // namespace
