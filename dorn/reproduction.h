// The next population: the random first population, a whole new generation
// or a steady-state replacement of one pair, crossover and mutation, the
// telomere rule and the moves of the search windows.
#pragma once

#include "engine_state.h"

namespace dorn {

// Random genotypes for every individual, then the first window placement.
void InitPopulation(EngineState& s);

// Inverts the bit with probability PMutation (counted in MutCount).
u8 Mutate(EngineState& s, u8 bit);

// Crosses parents mate1 and mate2 into offspring place p and p + 1.
void Crossover(EngineState& s, int p, int mate1, int mate2);

// Re-draws the low-order bits of every offspring and re-centres every window.
void MoveWindow(EngineState& s);

// Telomere rule (skipped after a window move), then the offspring become the population.
void ApplyTelomeres(EngineState& s);

// A whole new population; with move_window the windows move as well.
void Generation(EngineState& s, bool move_window);

// One pair of children replaces its parents.
void SteadyState(EngineState& s);

// The choice between SteadyState and Generation with or without a window
// move, by Strategy, the periodic counter DImpact and the stagnation counter DIauto.
void Reproduce(EngineState& s);

} // namespace dorn
