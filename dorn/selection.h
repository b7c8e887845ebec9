// Parent selection: 1 roulette wheel, 2 stochastic remainder without
// replacement, 3 deterministic sampling, 4 tournament of five. Methods 2 to 4
// fill a pool of PopSize parent indices once per reproduction step.
#pragma once

#include "engine_state.h"

namespace dorn {

// Roulette wheel over the ActualPopSize parents (fitness-proportional).
int RouletteWheel(EngineState& s);

// Parent indices by fitness, largest first, equal fitness in index order;
// returns their number (ActualPopSize).
int OrderByFitness(const EngineState& s, u8* order);

void PrepareSelection(EngineState& s);

// One parent index by the method s.params.Selection.
int SelectParent(EngineState& s);

} // namespace dorn
