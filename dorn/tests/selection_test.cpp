// Selection pools: always full, always valid parent indices, and the
// documented counts of each method.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fitness.h"
#include "selection.h"
#include "test_support.h"

namespace {

using namespace dorn;

// Builds a state with one individual per fitness value, so the number of parents (ActualPopSize)
// can differ from the number of pool places (PopSize). The fixed seed key makes the draws repeat
// from run to run. FitnessStatistics comes last, once the fitness values and both sizes are in
// place.
std::unique_ptr<EngineState> WithFitness(const std::vector<double>& fitness, int pop_size, int selection) {
    auto s = dorn_test::NewState();
    const std::uint32_t key[1] = {2024};
    SeedByArray(s->rng, key, 1);
    s->params.PopSize = static_cast<u8>(pop_size);
    s->params.Selection = static_cast<u8>(selection);
    s->ActualPopSize = static_cast<u8>(fitness.size());
    for (std::size_t i = 0; i < fitness.size(); ++i) s->pop[i].Fitness = fitness[i];
    FitnessStatistics(*s);
    return s;
}

// Copies the first PopSize places, so a test can compare the pool with later picks.
std::vector<int> Pool(const EngineState& s) {
    return {s.pool.index, s.pool.index + s.params.PopSize};
}

int Count(const std::vector<int>& pool, int index) {
    return static_cast<int>(std::count(pool.begin(), pool.end(), index));
}

TEST(RouletteWheel, ZeroSumReturnsFirstNonNegative) {
    auto s = WithFitness({0.0, 0.0, 0.0}, 3, 1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(SelectParent(*s), 0);
}

// Individual 2 holds the whole sum of 5.0, so no draw may land on the zero-fitness neighbours on
// either side.
TEST(RouletteWheel, FavoursTheOnlyFitIndividual) {
    auto s = WithFitness({0.0, 0.0, 5.0, 0.0}, 4, 1);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(SelectParent(*s), 2);
}

// The whole parts 2 + 1 + 1 already fill the four places, so the expected counts don't depend on
// the random draws.
TEST(StochasticRemainder, WholePartsThenFractionsWithoutReplacement) {
    auto s = WithFitness({2.0, 1.0, 1.0, 0.0}, 4, 2); // average 1: expectations 2, 1, 1, 0
    PrepareSelection(*s);
    std::vector<int> pool = Pool(*s);
    EXPECT_EQ(Count(pool, 0), 2);
    EXPECT_EQ(Count(pool, 1), 1);
    EXPECT_EQ(Count(pool, 2), 1);
    std::vector<int> picks;
    for (int i = 0; i < 4; ++i) picks.push_back(SelectParent(*s));
    std::sort(picks.begin(), picks.end());
    std::sort(pool.begin(), pool.end());
    EXPECT_EQ(picks, pool); // every place is drawn exactly once
    // An odd number of offspring places asks for one pick more than the pool holds.
    const int extra = SelectParent(*s);
    // Index 3 has expectation 0 and must stay out even when the pool is used up.
    EXPECT_TRUE(extra >= 0 && extra < 3) << extra;
}

TEST(SelectionPools, FullAndValidWhereTheAverageCannotGuide) {
    struct Case {
        const char* what;
        std::vector<double> fitness;
        int pop_size;
        int selection;
    } cases[] = {
        {"remainder, average 0", {0.0, 0.0, 0.0, 0.0}, 4, 2},
        {"sampling, average 0", {0.0, 0.0, 0.0, 0.0}, 4, 3},
        {"remainder, whole expectations, fewer parents", {1.0, 1.0}, 6, 2},
        {"sampling, fewer parents", {1.0, 3.0}, 7, 3},
        {"tournament, fewer parents", {1.0, 3.0}, 7, 4},
    };
    for (const Case& c : cases) {
        for (int remove_failed = 0; remove_failed <= 1; ++remove_failed) {
            auto s = WithFitness(c.fitness, c.pop_size, c.selection);
            // Set after the statistics are computed but before PrepareSelection, so the flag can
            // only affect the pool and the picks.
            s->params.RemoveFailed = static_cast<u8>(remove_failed);
            PrepareSelection(*s);
            for (int p : Pool(*s)) {
                EXPECT_TRUE(p >= 0 && p < static_cast<int>(c.fitness.size())) << c.what << ": " << p;
            }
            for (int k = 0; k < c.pop_size + 1; ++k) {
                const int picked = SelectParent(*s);
                EXPECT_TRUE(picked >= 0 && picked < static_cast<int>(c.fitness.size())) << c.what;
            }
        }
    }
}

// 1.4, 1.4 and 1.2 each round to 1 and fill three places in index order, leaving one for the
// best-first step.
TEST(DeterministicSampling, RoundedCountsThenBestFirst) {
    auto s = WithFitness({1.4, 1.4, 1.2, 0.0}, 4, 3); // average 1: counts 1, 1, 1, 0
    PrepareSelection(*s);
    EXPECT_EQ(Pool(*s), (std::vector<int>{0, 1, 2, 0})); // last place: the first of the two best
}

// One tournament misses individual 3 with a chance of 0.03^5, about 2 in 100 million; asking for
// three of four places leaves slack.
TEST(Tournament, StrongestOfFiveWins) {
    auto s = WithFitness({1.0, 1.0, 1.0, 97.0}, 4, 4);
    PrepareSelection(*s);
    // Five roulette draws with 97 % on individual 3 almost never miss it.
    EXPECT_GE(Count(Pool(*s), 3), 3);
}

TEST(OrderByFitness, LargestFirstStableAmongEquals) {
    auto s = WithFitness({2.0, 5.0, 2.0, 7.0, 5.0}, 5, 1);
    u8 order[max_population];
    // Stops the test on a wrong count, because the next line reads five entries of an array that
    // starts uninitialised.
    ASSERT_EQ(OrderByFitness(*s, order), 5);
    EXPECT_EQ(std::vector<int>(order, order + 5), (std::vector<int>{3, 1, 4, 0, 2}));
}

} // namespace
