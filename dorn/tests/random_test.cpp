// The generator must reproduce the reference MT19937 streams, the derived
// draws must have the weights the selection and crossover rely on, and the
// seeded keys must keep the runs of one identification apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "mersenne_twister.h"
#include "random_draws.h"
#include "seed_key.h"
#include "test_support.h"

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

namespace seed_key_tests {

using dorn_test::TempDir;
using dorn_test::WriteText;

// Published FNV-1a 64-bit test vectors: "" gives the offset basis,
// "a" 0xaf63dc4c8601ec8c, "foobar" 0x85944171f73967e8.
TEST(SeedKey, FileHashIsFnv1aOfTheBytes) {
    TempDir dir;
    const auto path = dir.path() / "f";
    struct Case {
        const char* text;
        std::uint64_t expected;
    } cases[] = {
        {"", 0xcbf29ce484222325ULL}, {"a", 0xaf63dc4c8601ec8cULL}, {"foobar", 0x85944171f73967e8ULL}};
    for (const Case& c : cases) {
        WriteText(path, c.text);
        EXPECT_EQ(HashFileContents(path.c_str(), empty_input_hash), c.expected) << c.text;
    }
    // Two files hashed one after the other are one stream of bytes; a missing file adds nothing.
    WriteText(path, "foo");
    WriteText(dir.path() / "g", "bar");
    const auto g = dir.path() / "g";
    EXPECT_EQ(HashFileContents(g.c_str(), HashFileContents(path.c_str(), empty_input_hash)),
              0x85944171f73967e8ULL);
    const auto missing = dir.path() / "missing";
    EXPECT_EQ(HashFileContents(missing.c_str(), 12345U), 12345U);
}

// The runs of one seeded identification must not share a key: the "first"
// run and the first "next" run both carry generation 1, and a failed "next"
// run keeps the generation number of the run before it.
TEST(SeedKey, SeededKeysOfOneIdentificationDiffer) {
    struct Case {
        const char* run;
        RunMode mode;
        std::uint8_t iter_ga;
        std::uint64_t inputs;
    } cases[] = {
        {"first", RunMode::first, 1, empty_input_hash},
        {"next of generation 1", RunMode::next, 1, 0x1111},
        {"failed next, generation 1 again", RunMode::next, 1, 0x2222},
        {"next of generation 2", RunMode::next, 2, 0x2222},
        {"same files, other seed", RunMode::next, 2, 0x2222},
    };
    std::uint32_t keys[5][5] = {};
    for (int c = 0; c < 5; ++c)
        DeriveSeededKey(c == 4 ? 8 : 7, cases[c].mode, cases[c].iter_ga, cases[c].inputs, keys[c]);
    for (int a = 0; a < 5; ++a) {
        for (int b = a + 1; b < 5; ++b) {
            EXPECT_FALSE(std::equal(keys[a], keys[a] + 5, keys[b])) << cases[a].run << " / " << cases[b].run;
        }
    }
    std::uint32_t again[5] = {};
    DeriveSeededKey(7, RunMode::next, 2, 0x2222, again);
    EXPECT_TRUE(std::equal(again, again + 5, keys[3])); // a rerun from the same files repeats its stream
}

} // namespace seed_key_tests
