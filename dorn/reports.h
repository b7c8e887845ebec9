// The engine's two report files, only ever appended to: the statistics file
// (one line per run) and the best file (a header and a record each time the
// best objective improves). The coordinator re-runs the last record of the
// best file.
#pragma once

#include <cstdio>

#include "engine_state.h"

namespace dorn {

// One statistics line, preceded by the header when IterGA is 1.
void WriteStatistics(const EngineState& s, std::FILE* file);

// Header line and record of BestOfGen for the generation IterGA.
void WriteBest(const EngineState& s, std::FILE* file);

// Appends one record to the best file; false if it cannot be written.
bool SaveBest(const EngineState& s, const char* path);

} // namespace dorn
