// The generator must reproduce the reference MT19937 streams, and the derived
// draws must have the weights the selection and crossover rely on.
#include <gtest/gtest.h>

#include <cstdint>

#include "mersenne_twister.h"
#include "random_draws.h"

namespace {

using namespace dorn;

Mt19937 ReferenceKeyed() {
    Mt19937 g;
    const std::uint32_t key[4] = {0x123, 0x234, 0x345, 0x456};
    SeedByArray(g, key, 4);
    return g;
}

TEST(MersenneTwister, KeyArraySeedingMatchesReferenceOutput) {
    Mt19937 g = ReferenceKeyed();
    const std::uint32_t expected[] = {1067595299U, 955945823U, 477289528U, 4107218783U, 4228976476U};
    for (std::uint32_t e : expected) EXPECT_EQ(NextWord(g), e);
}

TEST(MersenneTwister, UnseededGeneratorUsesDefaultSeed5489) {
    // The 10000th output of MT19937 with seed 5489 is 4123659995 (also the
    // value the C++ standard requires of std::mt19937).
    Mt19937 g;
    std::uint32_t word = 0;
    for (int i = 0; i < 10000; ++i) word = NextWord(g);
    EXPECT_EQ(word, 4123659995U);
}

TEST(RandomDraws, RoundHalfAwayFromZero) {
    struct Case {
        double x, expected;
    } cases[] = {{0.0, 0.0},   {0.49, 0.0},  {0.5, 1.0},   {2.5, 3.0},    {2.4999, 2.0},
                 {-0.49, 0.0}, {-0.5, -1.0}, {-2.5, -3.0}, {-2.51, -3.0}, {7.0, 7.0}};
    for (const Case& c : cases) EXPECT_EQ(RoundHalfAway(c.x), c.expected) << "x = " << c.x;
}

TEST(RandomDraws, RandomUnitScalesTheWordToClosedUnitInterval) {
    Mt19937 a = ReferenceKeyed();
    Mt19937 b = ReferenceKeyed();
    EXPECT_DOUBLE_EQ(RandomUnit(a), 1067595299.0 / 4294967295.0);
    NextWord(b);
    EXPECT_DOUBLE_EQ(RandomReal(a, 2.0, 4.0), 2.0 + 2.0 * NextWord(b) / 4294967295.0);
}

TEST(RandomDraws, RandomIntEndValuesAreHalfAsLikely) {
    Mt19937 g = ReferenceKeyed();
    constexpr int draws = 60000;
    int binary[2] = {};
    int ternary[3] = {};
    for (int i = 0; i < draws; ++i) ++binary[RandomInt(g, 0, 1)];
    for (int i = 0; i < draws; ++i) {
        const int v = RandomInt(g, 0, 2);
        ASSERT_LE(v, 2);
        ++ternary[v];
    }
    // Expected shares 1/2, 1/2 and 1/4, 1/2, 1/4; 1.5 % is about six standard deviations.
    EXPECT_NEAR(binary[0] / double(draws), 0.5, 0.015);
    EXPECT_NEAR(ternary[0] / double(draws), 0.25, 0.015);
    EXPECT_NEAR(ternary[1] / double(draws), 0.5, 0.015);
    EXPECT_NEAR(ternary[2] / double(draws), 0.25, 0.015);
}

TEST(RandomDraws, RandomIntStaysWithinItsEnds) {
    Mt19937 g = ReferenceKeyed();
    bool seen_low = false;
    bool seen_high = false;
    for (int i = 0; i < 20000; ++i) {
        const int v = RandomInt(g, 1, 8);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 8);
        seen_low = seen_low || v == 1;
        seen_high = seen_high || v == 8;
    }
    EXPECT_TRUE(seen_low && seen_high);
}

TEST(RandomDraws, FlipAtOneOrAboveDrawsNothing) {
    Mt19937 g = ReferenceKeyed();
    EXPECT_TRUE(Flip(g, 1.0));
    EXPECT_TRUE(Flip(g, 1.5));
    EXPECT_EQ(NextWord(g), 1067595299U); // the stream has not moved
}

TEST(RandomDraws, FlipComparesTheDrawWithTheProbability) {
    Mt19937 g = ReferenceKeyed();
    // First draws: 0.2486..., 0.2226..., 0.1111...
    EXPECT_TRUE(Flip(g, 0.25));
    EXPECT_FALSE(Flip(g, 0.22));
    EXPECT_FALSE(Flip(g, 0.0));
}

} // namespace
