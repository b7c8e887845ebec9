// From the coordinator's objectives (larger is better) to fitness: intake of
// failed evaluations, statistics, fitness sharing and linear scaling.
#pragma once

#include "engine_state.h"

namespace dorn {

enum class ObjectivesCheck {
    ok,
    failed_all_low,     // RemoveFailed 0: every objective is 0.01 or less
    failed_all_removed, // RemoveFailed set: every objective was negative
};

// A non-finite objective (inf, nan) first becomes 0, a failed evaluation.
// Fitness = Objective; with RemoveFailed, zero objectives become 0.01 and
// negative ones are dropped from the parents (records moved down in order).
ObjectivesCheck CheckObjectives(EngineState& s);

// Statistics of the objectives of the ActualPopSize parents; returns the
// index of the first individual with the largest objective.
int ObjectiveStatistics(EngineState& s);

// The same statistics of the fitness values, SumFitness included.
void FitnessStatistics(EngineState& s);

// Divides each fitness by its niche count: the sum over all parents of
// 1 - (d / sigma)^alpha for phenotype distances d < sigma, distances measured
// in window widths and cut to 1. Nothing happens when sigma <= 0.
void ShareFitness(EngineState& s, double sigma_share, double alpha_share);

// Linear scaling f' = a f + b with multiple FMultiple, negative results cut to 0.
void ScaleFitness(EngineState& s);

} // namespace dorn
