// Generation and steady-state reproduction, crossover, mutation, telomeres
// and window moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "coding.h"
#include "fitness.h"
#include "random_draws.h"
#include "reproduction.h"
#include "selection.h"
#include "test_support.h"

namespace {

using namespace dorn;

// A ready population: distinct genotypes, fitness rising with the index, the
// parents' XPoints set to 0 so that copies (which keep them) are told apart
// from children (which get LChrom).
std::unique_ptr<EngineState> Ready(int pop_size, int length, int strategy, double gen_gap) {
    auto s = dorn_test::NewState();
    const std::uint32_t key[2] = {7, 11};
    std::copy(key, key + 2, s->seed_key);
    Parameters& p = s->params;
    p.NVariabs = 1;
    p.PopSize = static_cast<u8>(pop_size);
    p.RadiusFactor = 0.25;
    p.Selection = 1;
    p.Strategy = static_cast<u8>(strategy);
    p.GenGap = gen_gap;
    // Long enough that elite copies are not replaced by random genes in tests that are not about
    // telomeres; the telomere tests set a short length themselves.
    p.TelomerLength = 254;
    s->var[0].Bits = static_cast<u8>(length);
    s->var[0].RandomBits = 2;
    s->var[0].Max = 1.0;
    InitRun(*s);
    InitPopulation(*s);
    for (int i = 0; i < pop_size; ++i) {
        // Gene k holds bit k % 8 of the index, so i = 5 starts 1,0,1,0,0,0,0,0 and then repeats.
        // The low bits keep the members distinct even after the last gene is forced to 1.
        for (int k = 0; k < length; ++k) s->pop[i].genotype[k] = static_cast<u8>((i >> (k % 8)) & 1);
        s->pop[i].genotype[length - 1] = 1; // no all-zero genotype
        s->pop[i].Fitness = 1.0 + i;
    }
    // Must follow the hand-set Fitness values: statistics taken earlier would describe the
    // population as InitPopulation left it.
    FitnessStatistics(*s);
    return s;
}

bool Same(const Individual& a, const Individual& b, int length) {
    return std::equal(a.genotype, a.genotype + length, b.genotype);
}

// Children get XPoints from the crossing (the last entry is LChrom unless
// five points were drawn); the parents of these tests carry zeros.
bool IsChild(const Individual& x, int length) {
    return x.XPoints[max_cross_points - 1] == length;
}

// Each row gives the first place that holds a child. Ten members with GenGap 0.3 keep three
// copies, so pairs start at 3, 5, 7 and 9. Strategy 0 starts its pairs at place 0. GenGap 1.0 with
// 20 members still leaves places 18 and 19 for one pair.
TEST(Generation, CopiesAndPairPlacement) {
    struct Case {
        int strategy, pop_size;
        double gen_gap;
        int copies, first_child;
    } cases[] = {
        {1, 10, 0.2, 2, 2}, {2, 10, 0.3, 3, 3}, {0, 9, 0.2, 2, 0}, {1, 20, 1.0, 18, 18}, {4, 10, 0.2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "strategy " << c.strategy << " PopSize " << c.pop_size << " GenGap " << c.gen_gap);
        constexpr int length = 12;
        auto s = Ready(c.pop_size, length, c.strategy, c.gen_gap);
        // Parents holds indices into the old population, which Generation overwrites, so the
        // parents' genes have to be saved first.
        const std::vector<Individual> before(s->pop, s->pop + c.pop_size);
        Generation(*s, false);
        EXPECT_EQ(s->IterGA, 2);
        EXPECT_EQ(s->ActualPopSize, c.pop_size);
        EXPECT_EQ(s->CrossCount, 0);
        for (int p = 0; p < c.first_child; ++p) {
            EXPECT_FALSE(IsChild(s->pop[p], length)) << "place " << p;
            if (c.strategy != 4) {
                // Elite copies, best first (fitness rises with the index).
                EXPECT_TRUE(Same(s->pop[p], before[c.pop_size - 1 - p], length)) << "place " << p;
            }
        }
        for (int p = c.first_child; p < c.pop_size; p += 2) {
            const Individual& first = s->pop[p];
            // When an odd number of places is left, the last pair has one child too many for the
            // population, and that child stays in offspring[pop_size]. With nine members and pairs
            // from place 0, the pair at place 8 has its second child in offspring[9].
            const Individual& second = (p + 1 < c.pop_size) ? s->pop[p + 1] : s->offspring[c.pop_size];
            EXPECT_TRUE(IsChild(first, length)) << "place " << p;
            EXPECT_TRUE(IsChild(second, length)) << "place " << p + 1;
            EXPECT_EQ(first.Parents[0], second.Parents[1]);
            EXPECT_EQ(first.Parents[1], second.Parents[0]);
            // Not crossed, not mutated: the child carries its first parent's genes.
            EXPECT_TRUE(Same(first, before[first.Parents[0]], length)) << "place " << p;
        }
    }
}

// Crossover of an all-zero mate1 with an all-one mate2, mutation off.
std::unique_ptr<EngineState> Mates(int length, int nx_points, double p_cross) {
    // With zeros against ones each child gene shows which mate it came from: without mutation, a 1
    // in the first child can only be an exchanged gene.
    auto s = Ready(4, length, 1, 0.0);
    s->params.NXPoints = static_cast<u8>(nx_points);
    s->params.PCross = p_cross;
    s->params.PMutation = 0.0;
    for (int k = 0; k < length; ++k) {
        s->pop[0].genotype[k] = 0;
        s->pop[1].genotype[k] = 1;
    }
    return s;
}

// Strategy 0 first writes elite copies and then children over the same
// places: a child must not keep the objective and fitness of the copy it
// replaces, or a short objective file would credit it with that score.
TEST(Generation, ChildrenOverElitePlacesStartUnevaluated) {
    constexpr int length = 12;
    auto s = Ready(10, length, 0, 0.3);
    for (int i = 0; i < 10; ++i) s->pop[i].Objective = 5.0 + i;
    Generation(*s, false);
    for (int p = 0; p < 10; ++p) {
        ASSERT_TRUE(IsChild(s->pop[p], length)) << "place " << p;
        EXPECT_EQ(s->pop[p].Objective, 0.0) << "place " << p;
        EXPECT_EQ(s->pop[p].Fitness, 0.0) << "place " << p;
    }
}

// For length 10 the point lies in 1 to 8, so at least one gene stays straight and at least two are
// exchanged. A point of 3 gives the children 0001111111 and 1110000000.
TEST(Crossover, OnePointHeadStraightTailExchanged) {
    constexpr int length = 10;
    auto s = Mates(length, 1, 1.0);
    int lowest = length;
    int highest = 0;
    // RandomInt gives an end value half the weight of an inner one, about 1/14 each for the range
    // 1 to 8, so 400 trials reach both ends almost surely.
    for (int trial = 0; trial < 400; ++trial) {
        Crossover(*s, 0, 0, 1);
        const Individual& c1 = s->offspring[0];
        const Individual& c2 = s->offspring[1];
        const int x0 = c1.XPoints[0];
        ASSERT_GE(x0, 1);
        ASSERT_LE(x0, 8);
        lowest = std::min(lowest, x0);
        highest = std::max(highest, x0);
        for (int k = 1; k < max_cross_points; ++k) ASSERT_EQ(c1.XPoints[k], length);
        for (int k = 0; k < length; ++k) {
            ASSERT_EQ(c1.genotype[k], k < x0 ? 0 : 1) << "x0 " << x0 << " gene " << k;
            ASSERT_EQ(c2.genotype[k], k < x0 ? 1 : 0);
        }
    }
    EXPECT_EQ(lowest, 1);
    EXPECT_EQ(highest, 8);
    EXPECT_EQ(s->CrossCount, 400);
}

TEST(Crossover, FivePointsAlternateSegments) {
    // LChrom 7 leaves exactly five distinct points: 1, 2, 3, 4, 5.
    auto s = Mates(7, 5, 1.0);
    Crossover(*s, 0, 0, 1);
    // The points are stored in rising order. Segments start straight and switch at each point:
    // genes 0, 2 and 4 are straight, 1 and 3 exchanged, and so are 5 and 6, since the last segment
    // runs to the end.
    const u8 points[] = {1, 2, 3, 4, 5};
    const u8 child[] = {0, 1, 0, 1, 0, 1, 1};
    EXPECT_TRUE(std::equal(points, points + 5, s->offspring[0].XPoints));
    EXPECT_TRUE(std::equal(child, child + 7, s->offspring[0].genotype));
    for (int k = 0; k < 7; ++k) EXPECT_EQ(s->offspring[1].genotype[k], 1 - child[k]);
}

TEST(Crossover, UniformMixesPositionByPosition) {
    constexpr int length = 64;
    auto s = Mates(length, 0, 1.0);
    Crossover(*s, 0, 0, 1);
    int exchanged = 0;
    for (int k = 0; k < length; ++k) {
        ASSERT_EQ(s->offspring[0].genotype[k] + s->offspring[1].genotype[k], 1);
        exchanged += s->offspring[0].genotype[k];
    }
    EXPECT_GT(exchanged, 10);
    EXPECT_LT(exchanged, 54);
    EXPECT_TRUE(std::all_of(s->offspring[0].XPoints, s->offspring[0].XPoints + max_cross_points,
                            [](u8 v) { return v == length; }));
}

TEST(Crossover, NotCrossedCopiesParentsAndMutationInvertsEveryGeneAtOne) {
    constexpr int length = 16;
    // PCross 0 leaves straight copies, and PMutation 1 then inverts each gene, so the child of the
    // zero mate is all ones. MutCount adds up both children: 2 * 16 = 32. XPoints are still filled
    // in, which is why IsChild also recognises children of uncrossed pairs.
    auto s = Mates(length, 2, 0.0);
    s->params.PMutation = 1.0;
    Crossover(*s, 2, 0, 1);
    EXPECT_EQ(s->CrossCount, 0);
    EXPECT_EQ(s->MutCount, 2 * length);
    EXPECT_TRUE(IsChild(s->offspring[2], length));
    for (int k = 0; k < length; ++k) {
        EXPECT_EQ(s->offspring[2].genotype[k], 1);
        EXPECT_EQ(s->offspring[3].genotype[k], 0);
    }
    EXPECT_EQ(s->offspring[2].Parents[0], 0);
    EXPECT_EQ(s->offspring[3].Parents[0], 1);
}

TEST(Crossover, RangesAndMutationDrawsInTheDocumentedOrder) {
    // Two points: [0, x0) and [x1, L) straight first, then [x0, x1) exchanged;
    // at each position mate1's gene draws its mutation before mate2's.
    constexpr int length = 20;
    auto s = Mates(length, 2, 1.0);
    s->params.PMutation = 0.5;
    // Copies the generator before Crossover moves it, so the test can replay the same words. Flip
    // at probability 1.0 takes no word, so the PCross decision leaves no gap before the first
    // point.
    Mt19937 replica = s->rng;
    Crossover(*s, 0, 0, 1);

    int x0 = RandomInt(replica, 1, length - 2);
    int x1 = x0;
    while (x1 == x0) x1 = RandomInt(replica, 1, length - 2);
    if (x1 < x0) std::swap(x0, x1);
    // With x0 = 5 and x1 = 12 the visiting order is 0 to 4, 12 to 19, then 5 to 11; a plain loop
    // from 0 to 19 would pair the draws with the wrong genes.
    std::vector<int> visit;
    for (int k = 0; k < x0; ++k) visit.push_back(k);
    for (int k = x1; k < length; ++k) visit.push_back(k);
    for (int k = x0; k < x1; ++k) visit.push_back(k);
    for (int k : visit) {
        const int from_mate1 = Flip(replica, 0.5) ? 1 : 0; // mate1's gene 0, inverted on success
        const int from_mate2 = Flip(replica, 0.5) ? 0 : 1; // mate2's gene 1
        const bool exchanged = k >= x0 && k < x1;
        EXPECT_EQ(s->offspring[0].genotype[k], exchanged ? from_mate2 : from_mate1) << "gene " << k;
        EXPECT_EQ(s->offspring[1].genotype[k], exchanged ? from_mate1 : from_mate2) << "gene " << k;
    }
    EXPECT_EQ(s->offspring[0].XPoints[0], x0);
    EXPECT_EQ(s->offspring[0].XPoints[1], x1);
}

TEST(Telomeres, UnchangedGenotypeLivesTelomerLengthGenerations) {
    constexpr int length = 40;
    auto s = Ready(2, length, 1, 0.0);
    s->params.TelomerLength = 3;
    for (int i = 0; i < 2; ++i) s->pop[i].Telomer = 3;
    const Individual original = s->pop[0];
    const int expected_telomer[] = {2, 1};
    for (int generation = 0; generation < 2; ++generation) {
        // ApplyTelomeres compares the offspring with the parents still in pop and leaves the
        // outcome in pop, so each round starts by copying pop into offspring.
        for (int i = 0; i < 2; ++i) s->offspring[i] = s->pop[i]; // the elite survives unchanged
        ApplyTelomeres(*s);
        ASSERT_TRUE(Same(s->pop[0], original, length)) << "generation " << generation + 1;
        EXPECT_EQ(s->pop[0].Telomer, expected_telomer[generation]);
        EXPECT_EQ(s->pop[0].Status, 2);
    }
    // The counter went 3, 2, 1; the third unchanged round uses it up, so random genes replace the
    // genotype and the counter starts at TelomerLength again.
    for (int i = 0; i < 2; ++i) s->offspring[i] = s->pop[i];
    ApplyTelomeres(*s);
    EXPECT_FALSE(Same(s->pop[0], original, length)); // replaced by random genes
    EXPECT_EQ(s->pop[0].Telomer, 3);
}

// With TelomerLength 1 an inherited genotype is replaced in its first unchanged round, while a new
// one stays. With 0 even the new one is replaced.
TEST(Telomeres, ShortTelomeresAndWindowMoves) {
    constexpr int length = 40;
    for (int telomer_length : {0, 1}) {
        auto s = Ready(3, length, 1, 0.0);
        s->params.TelomerLength = static_cast<u8>(telomer_length);
        for (int i = 0; i < 3; ++i) s->pop[i].Telomer = static_cast<u8>(telomer_length);
        const Individual original = s->pop[1];
        for (int i = 0; i < 3; ++i) s->offspring[i] = s->pop[i];
        // Member 2 starts 0,1,0; flipping gene 0 turns it into the pattern of index 3, which is
        // not among the three parents.
        s->offspring[2].genotype[0] ^= 1; // a genotype no parent has
        const Individual fresh = s->offspring[2];
        ApplyTelomeres(*s);
        EXPECT_FALSE(Same(s->pop[1], original, length)) << "TelomerLength " << telomer_length;
        EXPECT_EQ(Same(s->pop[2], fresh, length), telomer_length == 1) << "TelomerLength " << telomer_length;
    }
    auto moved = Ready(3, length, 1, 0.0);
    moved->params.TelomerLength = 1;
    for (int i = 0; i < 3; ++i) moved->offspring[i] = moved->pop[i];
    const Individual original = moved->pop[1];
    // After a window move an unchanged genotype keeps its genes, and its counter restarts at
    // TelomerLength, here 1, instead of ageing.
    moved->window_moved = true;
    ApplyTelomeres(*moved);
    EXPECT_TRUE(Same(moved->pop[1], original, length));
    EXPECT_EQ(moved->pop[1].Telomer, 1);
}

TEST(MoveWindow, RedrawsOnlyTheLowOrderBitsAndRecentres) {
    auto s = Ready(10, 16, 1, 0.0);
    s->params.NVariabs = 2;
    s->var[0].Bits = 8;
    s->var[0].RandomBits = 3;
    s->var[1] = s->var[0];
    s->var[1].StartPos = 8;
    // All ones, so a gene that turns 0 must have been redrawn. Three low-order genes in each of
    // two variables and ten individuals make 60 genes that may change.
    for (int i = 0; i < 10; ++i) std::fill(s->offspring[i].genotype, s->offspring[i].genotype + 16, u8{1});
    const u8 placements = s->HCcounter;
    MoveWindow(*s);
    int redrawn_zeros = 0;
    for (int i = 0; i < 10; ++i) {
        for (int k = 0; k < 16; ++k) {
            if (k % 8 < 3) {
                redrawn_zeros += s->offspring[i].genotype[k] == 0;
            } else {
                ASSERT_EQ(s->offspring[i].genotype[k], 1) << "individual " << i << " gene " << k;
            }
        }
    }
    EXPECT_GT(redrawn_zeros, 0);
    EXPECT_EQ(s->HCcounter, placements + 1);
    EXPECT_TRUE(s->window_moved);
}

// A periodic move needs DImpact to reach DIperiod: 3 of 3 moves, 2 of 3 does not. With DIperiod 0
// stagnation decides: for GACounterMax 100 a DIauto of 21 moves and 20 does not, for 255 the step
// lies between 50 and 51. A move clears the counter that caused it.
TEST(Reproduce, PeriodicAndStagnationWindowMoves) {
    struct Case {
        int strategy, di_period, d_impact, di_auto, ga_counter_max;
        bool moves;
        int d_impact_after, di_auto_after;
    } cases[] = {
        {1, 3, 3, 0, 100, true, 0, 0},    {1, 3, 2, 0, 100, false, 2, 0}, {1, 0, 0, 21, 100, true, 0, 0},
        {1, 0, 0, 20, 100, false, 0, 20}, {1, 0, 0, 51, 255, true, 0, 0}, {1, 0, 0, 50, 255, false, 0, 50},
        {3, 3, 3, 60, 100, false, 3, 60}, // steady state never moves the windows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "strategy " << c.strategy << " DIperiod " << c.di_period
                                        << " DImpact " << c.d_impact << " DIauto " << c.di_auto);
        auto s = Ready(6, 12, c.strategy, 0.2);
        s->params.DIperiod = static_cast<u8>(c.di_period);
        s->params.GACounterMax = static_cast<u8>(c.ga_counter_max);
        s->DImpact = static_cast<u8>(c.d_impact);
        s->DIauto = static_cast<u8>(c.di_auto);
        s->BestObjective = 0.9;
        const u8 placements = s->HCcounter;
        Reproduce(*s);
        EXPECT_EQ(s->HCcounter, placements + (c.moves ? 1 : 0));
        EXPECT_EQ(s->DImpact, c.d_impact_after);
        EXPECT_EQ(s->DIauto, c.di_auto_after);
        // A stagnation move also drops BestObjective to 0; a periodic move keeps it.
        const bool stagnation_move = c.moves && c.di_period == 0;
        EXPECT_DOUBLE_EQ(s->BestObjective, stagnation_move ? 0.0 : 0.9);
        EXPECT_EQ(s->IterGA, 2);
    }
}

TEST(SteadyState, ChildrenReplaceTheirParentsAndSurvive) {
    constexpr int length = 24;
    auto s = Ready(6, length, 3, 0.0);
    s->params.PCross = 1.0;
    // One point keeps LChrom in the last XPoints entry, which IsChild relies on; five points would
    // hide the children.
    s->params.NXPoints = 1;
    s->params.TelomerLength = 5;
    for (int i = 0; i < 6; ++i) s->pop[i].Telomer = 5;
    const std::vector<Individual> before(s->pop, s->pop + 6);
    SteadyState(*s);
    EXPECT_EQ(s->IterGA, 2);
    int children = 0;
    for (int i = 0; i < 6; ++i) {
        if (IsChild(s->pop[i], length)) {
            ++children;
            EXPECT_EQ(s->pop[i].Telomer, 5) << "a new child starts with TelomerLength";
        } else {
            EXPECT_TRUE(Same(s->pop[i], before[i], length));
            EXPECT_EQ(s->pop[i].Telomer, 4) << "an unchanged member ages by one";
        }
    }
    EXPECT_GE(children, 1); // two, or one when both picks named the same parent
    EXPECT_LE(children, 2);
}

} // namespace
