// The engine's whole in-memory state for one run: the parameters of the GA
// parameter file, the variable and individual records, the run-wide counters,
// the statistics and the random-number generator.
//
// Everything lives in fixed-capacity arrays sized by the limits below; a run
// allocates nothing. Counts are unsigned 8-bit values as in the files the
// engine exchanges (they wrap at 256), CrossCount and MutCount 16-bit.
#pragma once

#include <cstdint>

#include "mersenne_twister.h"

namespace dorn {

using u8 = std::uint8_t;
using u16 = std::uint16_t;

constexpr int max_variables = 30; // the solver material line's 18 values and its 12 optional ones
constexpr int max_population = 100;
constexpr int genotype_capacity = 256; // LChrom is an 8-bit sum, at most 255 genes
constexpr int max_cross_points = 5;
constexpr int seed_key_words = 5;

// Per-variable record: bounds from the parameter file, search window and
// chromosome layout carried by the environment file.
struct Variable {
    double Min = 0.0;
    double Max = 0.0;
    double XLmin = 0.0;
    double XLmax = 0.0;
    double LimitMax = 0.0;
    double LimitMin = 0.0;
    double Center = 0.0;
    double Radius = 0.0;
    u8 Bits = 0;
    u8 StartPos = 0;
    u8 RandomBits = 0;
};

struct Individual {
    u8 genotype[genotype_capacity] = {}; // one gene (0 or 1) per byte
    double phenotype[max_variables] = {};
    double Fitness = 0.0;
    double Objective = 0.0;
    u8 Parents[2] = {};
    u8 XPoints[max_cross_points] = {};
    u8 Telomer = 0;
    u8 Status = 0; // PopSize: unassigned; otherwise index of the representative evaluation
};

// Values of the GA parameter file, read again at every run.
struct Parameters {
    u8 NVariabs = 0;
    u8 PopSize = 0;
    u8 Coding = 0; // 1 = Gray, anything else = plain binary
    double RadiusFactor = 0.0;
    u8 GACounterMax = 0;
    u8 RemoveFailed = 0;
    double PCross = 0.0;
    double PMutation = 0.0;
    double FMultiple = 0.0;
    double GenGap = 0.0;
    u8 Selection = 0;
    u8 NXPoints = 0; // 0 = uniform crossover
    u8 Strategy = 0;
    u8 DIperiod = 0;
    u8 TelomerLength = 0;
    double AlphaShare = 0.0;
    double SigmaShare = 0.0;
};

struct ObjectiveStats {
    double MaxObjective = 0.0;
    double AvgObjective = 0.0;
    double MinObjective = 0.0;
    double VarObjective = 0.0;
    double SdObjective = 0.0;
};

struct FitnessStats {
    double SumFitness = 0.0;
    double AvgFitness = 0.0;
    double MinFitness = 0.0;
    double MaxFitness = 0.0;
    double VarFitness = 0.0;
    double SdFitness = 0.0;
};

// Parent indices prepared once per reproduction step by selection methods 2 to 4.
struct SelectionPool {
    u8 index[max_population] = {};
    u8 remaining = 0; // stochastic remainder: places not yet drawn
};

struct EngineState {
    Parameters params;
    Variable var[max_variables];
    Individual pop[max_population];
    Individual offspring[max_population + 1]; // the last slot takes a child that does not fit

    // Run-wide counters carried by the environment file.
    u8 IterGA = 0;
    u8 ActualPopSize = 0;
    u8 LChrom = 0;
    u8 HCcounter = 0;
    u8 DImpact = 0;
    u8 DIauto = 0;
    double BestObjective = 0.0;

    // Candidate list: individuals whose evaluation the coordinator computes.
    u8 Active[max_population] = {};
    u8 ActiveCount = 0;
    // Line of the objective file that gave candidate k its objective; 0 when
    // the file held no readable value for it (the environment's value stays).
    int objective_line[max_population] = {};

    ObjectiveStats objective_stats;
    FitnessStats fitness_stats;
    Individual BestOfGen;
    SelectionPool pool;

    u16 CrossCount = 0;
    u16 MutCount = 0;
    u8 jCross_CO[max_cross_points] = {};
    bool window_moved = false;

    std::uint32_t seed_key[seed_key_words] = {};
    Mt19937 rng;
};

} // namespace dorn
