// Intake of objectives, statistics, sharing and scaling.
#include <cmath>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "fitness.h"
#include "test_support.h"

namespace {

using namespace dorn;

// ActualPopSize is left alone here: CheckObjectives sets it from the records it keeps, and a test
// that skips that call has to set it before it computes statistics.
std::unique_ptr<EngineState> WithObjectives(const std::vector<double>& objectives, int remove_failed) {
    auto s = dorn_test::NewState();
    s->params.PopSize = static_cast<u8>(objectives.size());
    s->params.RemoveFailed = static_cast<u8>(remove_failed);
    for (std::size_t i = 0; i < objectives.size(); ++i) {
        s->pop[i].Objective = objectives[i];
        s->pop[i].genotype[0] = static_cast<u8>(i); // marks the record
    }
    return s;
}

// The record with -1.0 is dropped and the later ones move down, so places 0, 1 and 2 hold the
// former records 0, 2 and 3. The zero is kept with objective 0.01 but fitness 0.0.
TEST(CheckObjectives, RemoveFailedDropsNegativesAndLiftsZeros) {
    auto s = WithObjectives({0.5, -1.0, 0.0, 2.0}, 1);
    EXPECT_EQ(CheckObjectives(*s), ObjectivesCheck::ok);
    EXPECT_EQ(s->ActualPopSize, 3);
    const double objectives[] = {0.5, 0.01, 2.0};
    const double fitness[] = {0.5, 0.0, 2.0};
    const int origin[] = {0, 2, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(s->pop[i].Objective, objectives[i]);
        EXPECT_DOUBLE_EQ(s->pop[i].Fitness, fitness[i]);
        // The marker gene shows that the genotype moved together with its objective; otherwise a
        // score would end up on another individual's chromosome.
        EXPECT_EQ(s->pop[i].genotype[0], origin[i]);
    }
}

// Without RemoveFailed a generation fails when no objective exceeds 0.01: three values of exactly
// 0.01 fail, while a single 0.02 is enough to pass. With RemoveFailed it fails when every
// objective is negative, since no parent would be left.
TEST(CheckObjectives, FailedGenerations) {
    struct Case {
        std::vector<double> objectives;
        int remove_failed;
        ObjectivesCheck expected;
    } cases[] = {
        {{0.01, 0.01, 0.01}, 0, ObjectivesCheck::failed_all_low},
        {{0.01, 0.02, 0.01}, 0, ObjectivesCheck::ok},
        {{0.0, -3.0, 0.0}, 0, ObjectivesCheck::failed_all_low},
        {{-1.0, -2.0, -0.5}, 1, ObjectivesCheck::failed_all_removed},
        {{-1.0, 0.0, -0.5}, 1, ObjectivesCheck::ok}, // the zero is lifted to 0.01 and kept
    };
    for (const Case& c : cases) {
        auto s = WithObjectives(c.objectives, c.remove_failed);
        EXPECT_EQ(CheckObjectives(*s), c.expected) << "first objective " << c.objectives[0];
    }
}

// Even when all are negative the population is not emptied. ActualPopSize stays 3, and the equal
// positive fitness of 0.01 leaves later steps with parents and a sum above zero.
TEST(CheckObjectives, AllRemovedKeepsWholePopulationAtTinyFitness) {
    auto s = WithObjectives({-1.0, -2.0, -0.5}, 1);
    CheckObjectives(*s);
    EXPECT_EQ(s->ActualPopSize, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(s->pop[i].Objective, 0.01);
        EXPECT_DOUBLE_EQ(s->pop[i].Fitness, 0.01);
    }
}

// inf, nan and an overflowing 1e400 (read as inf) are failed evaluations:
// with RemoveFailed they stay parents at 0.01 like a zero, without it they
// cannot lift a generation above the failure threshold.
TEST(CheckObjectives, NonFiniteObjectiveIsAFailedEvaluation) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto kept = WithObjectives({0.5, inf, nan, 2.0, -inf}, 1);
    // One call covers the three non-finite kinds between two good values, so a wrongly dropped
    // record would also shift the 2.0 away from place 3.
    EXPECT_EQ(CheckObjectives(*kept), ObjectivesCheck::ok);
    ASSERT_EQ(kept->ActualPopSize, 5); // -inf is no negative score either: it is kept like a zero
    const double objectives[] = {0.5, 0.01, 0.01, 2.0, 0.01};
    const double fitness[] = {0.5, 0.0, 0.0, 2.0, 0.0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(kept->pop[i].Objective, objectives[i]) << i;
        EXPECT_DOUBLE_EQ(kept->pop[i].Fitness, fitness[i]) << i;
    }
    // The statistics run on the cleaned objectives. One infinity left in place would become the
    // maximum and make the average infinite.
    ObjectiveStatistics(*kept);
    EXPECT_DOUBLE_EQ(kept->objective_stats.MaxObjective, 2.0);
    EXPECT_TRUE(std::isfinite(kept->objective_stats.AvgObjective));

    for (const double bad : {inf, nan}) {
        // The finite 0.005 lies below the 0.01 threshold, so the generation could pass only if inf
        // or nan counted as a good score.
        auto failed = WithObjectives({bad, 0.005, bad}, 0);
        EXPECT_EQ(CheckObjectives(*failed), ObjectivesCheck::failed_all_low) << bad;
        EXPECT_DOUBLE_EQ(failed->pop[0].Fitness, 0.0) << bad;
    }
}

// The variance divides by the number of individuals, not by one less: four squared deviations of 1
// give 4 / 4 = 1. The return value is the index of the largest objective, and of the equal 3.0 at
// places 1 and 2 the first wins.
TEST(ObjectiveStatistics, MomentsAndFirstBest) {
    auto s = WithObjectives({1.0, 3.0, 3.0, 1.0}, 0);
    s->ActualPopSize = 4;
    EXPECT_EQ(ObjectiveStatistics(*s), 1);
    EXPECT_DOUBLE_EQ(s->objective_stats.MaxObjective, 3.0);
    EXPECT_DOUBLE_EQ(s->objective_stats.MinObjective, 1.0);
    EXPECT_DOUBLE_EQ(s->objective_stats.AvgObjective, 2.0);
    EXPECT_DOUBLE_EQ(s->objective_stats.VarObjective, 1.0);
    EXPECT_DOUBLE_EQ(s->objective_stats.SdObjective, 1.0);

    auto equal = WithObjectives({0.75, 0.75, 0.75}, 0);
    equal->ActualPopSize = 3;
    EXPECT_EQ(ObjectiveStatistics(*equal), 0);
    // Equal objectives are compared exactly, without a tolerance: a population without spread must
    // give a variance of precisely 0.
    EXPECT_EQ(equal->objective_stats.MaxObjective, equal->objective_stats.MinObjective);
    EXPECT_EQ(equal->objective_stats.VarObjective, 0.0);
}

// Fitness is divided by the niche count, which includes the individual itself. Individuals 0 and 1
// are at distance 0 from each other, so both count 2 and 6 / 2 = 3. Individual 2 differs by 4 / 4
// = 1 in both variables, which is beyond the sigma of 0.5, so it counts only itself.
TEST(ShareFitness, IdenticalPairShareTheirNiche) {
    auto s = dorn_test::NewState();
    s->params.NVariabs = 2;
    s->ActualPopSize = 3;
    for (int v = 0; v < 2; ++v) {
        s->var[v].XLmin = 0.0;
        s->var[v].XLmax = 4.0;
    }
    // Individuals 0 and 1 coincide; 2 lies a whole window width away in both variables.
    s->pop[0].phenotype[0] = s->pop[1].phenotype[0] = 1.0;
    s->pop[0].phenotype[1] = s->pop[1].phenotype[1] = 1.0;
    s->pop[2].phenotype[0] = 5.0;
    s->pop[2].phenotype[1] = 5.0;
    for (int i = 0; i < 3; ++i) s->pop[i].Fitness = 6.0;
    ShareFitness(*s, 0.5, 1.0);
    EXPECT_DOUBLE_EQ(s->pop[0].Fitness, 3.0);
    EXPECT_DOUBLE_EQ(s->pop[1].Fitness, 3.0);
    EXPECT_DOUBLE_EQ(s->pop[2].Fitness, 6.0);

    // The fitness from the first call is the input here; with sharing active it would fall
    // further, to 1.5.
    ShareFitness(*s, 0.0, 1.0); // sigma 0 switches sharing off
    EXPECT_DOUBLE_EQ(s->pop[0].Fitness, 3.0);
}

TEST(ShareFitness, PartialNeighbourCountsByDistance) {
    auto s = dorn_test::NewState();
    s->params.NVariabs = 1;
    s->ActualPopSize = 2;
    // Distance is measured relative to the window width, so the difference of 2 in a window of 10
    // counts as 0.2, whatever the unit of the variable.
    s->var[0].XLmax = 10.0;
    s->pop[0].phenotype[0] = 0.0;
    s->pop[1].phenotype[0] = 2.0; // d = 0.2
    s->pop[0].Fitness = s->pop[1].Fitness = 1.0;
    ShareFitness(*s, 0.4, 2.0); // sh = 1 - (0.2 / 0.4)^2 = 0.75, niche count 1.75
    EXPECT_NEAR(s->pop[0].Fitness, 1.0 / 1.75, 1e-12);
    EXPECT_NEAR(s->pop[1].Fitness, 1.0 / 1.75, 1e-12);
}

// A zero width would make the relative difference 0 / 0, and the resulting NaN would spread to
// both fitness values. The variable adds 0 to the sum of squares but still counts in the divisor
// of 2.
TEST(ShareFitness, FixedVariableAddsNoDistance) {
    // Variable 1 is held fixed by the user (Min = Max): its window has zero width.
    auto s = dorn_test::NewState();
    s->params.NVariabs = 2;
    s->ActualPopSize = 2;
    s->var[0].XLmax = 10.0;
    s->var[1].XLmin = s->var[1].XLmax = 3.0;
    s->pop[0].phenotype[0] = 0.0;
    s->pop[1].phenotype[0] = 2.0;
    s->pop[0].phenotype[1] = s->pop[1].phenotype[1] = 3.0;
    s->pop[0].Fitness = s->pop[1].Fitness = 1.0;
    ShareFitness(*s, 0.4, 1.0); // d = sqrt((0.2^2 + 0) / 2) = 0.1414, sh = 0.6464
    const double d = std::sqrt(0.04 / 2.0);
    // The niche count is 1 for the individual itself plus 1 - d / 0.4 for its neighbour, about
    // 1.6464, so the fitness is about 0.607.
    EXPECT_NEAR(s->pop[0].Fitness, 1.0 / (2.0 - d / 0.4), 1e-12);
    EXPECT_NEAR(s->pop[1].Fitness, 1.0 / (2.0 - d / 0.4), 1e-12);
}

// Scaling is linear and keeps the average. In the second case the average is 10 and the best must
// reach 20, so deviations are stretched by (20 - 10) / (11 - 10) = 10, and 9.5 becomes 10 - 0.5 *
// 10 = 5. In the fourth the average is 1 and the factor 0.5 / 2 = 0.25, so 0 becomes 0.75.
TEST(ScaleFitness, LinearScalingTable) {
    struct Case {
        double multiple;
        std::vector<double> fitness, expected;
    } cases[] = {
        {2.0, {1.0, 2.0, 3.0}, {0.0, 2.0, 4.0}},   // minimum mapped to 0
        {2.0, {9.5, 9.5, 11.0}, {5.0, 5.0, 20.0}}, // best gets twice the average
        {2.0, {4.0, 4.0, 4.0}, {4.0, 4.0, 4.0}},   // no spread: unchanged
        {1.5, {0.0, 0.0, 3.0}, {0.75, 0.75, 1.5}}, // best gets 1.5 times the average
    };
    for (const Case& c : cases) {
        auto s = dorn_test::NewState();
        s->params.FMultiple = c.multiple;
        s->ActualPopSize = static_cast<u8>(c.fitness.size());
        for (std::size_t i = 0; i < c.fitness.size(); ++i) s->pop[i].Fitness = c.fitness[i];
        // The statistics must describe the raw fitness values before scaling changes them, because
        // the target for the best is a multiple of their average.
        FitnessStatistics(*s);
        ScaleFitness(*s);
        for (std::size_t i = 0; i < c.fitness.size(); ++i) {
            EXPECT_NEAR(s->pop[i].Fitness, c.expected[i], 1e-12)
                << "case with first fitness " << c.fitness[0];
        }
    }
}

} // namespace
