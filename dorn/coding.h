// Chromosome layout, search windows and decoding.
//
// Each variable owns a run of genes, least significant first. The bits are
// mapped not onto the variable's whole range [Min, Max] but onto a search
// window [XLmin, XLmax] of half-width Radius around a randomly placed Center,
// so the same genotype stands for other values after the window moves.
#pragma once

#include "engine_state.h"

namespace dorn {

// Seeds the generator with s.seed_key, sets the start counters and lays out
// the chromosome and the window limits from the parameters.
void InitRun(EngineState& s);

// New random centre and window for every variable; HCcounter grows by one.
void PlaceWindow(EngineState& s);

// Value of variable v of genotype g in the current window (Gray when
// s.params.Coding is 1). The genotype is not changed.
double DecodeVariable(const EngineState& s, const u8* g, int v);

// Phenotypes of all PopSize individuals.
void DecodeAll(EngineState& s);

} // namespace dorn
