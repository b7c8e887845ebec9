// The environment file (problem + ".DORN"): the engine's complete memory
// between runs. Written at the end of every successful run, read at the start
// of every "next" run. Reals are written with "%lf" (six decimals) and read
// back exactly so rounded: the state that survives a generation is the
// rounded one. The coordinator reads the first line, "IterGA <n>", to resume.
#pragma once

#include <cstdio>

#include "diagnostic.h"
#include "engine_state.h"

namespace dorn {

enum class EnvironmentResult { ok, cannot_open, damaged };

void WriteEnvironment(const EngineState& s, std::FILE* file);

// Replaces the environment file; false (old file kept) if it cannot be written.
bool SaveEnvironment(const EngineState& s, const char* path);

// Reads the counters, windows, individuals and candidate list. Counts or
// indices that do not fit the engine's tables, and a window value that is not
// a finite number, make the file "damaged".
EnvironmentResult ReadEnvironmentFrom(EngineState& s, std::FILE* file, const char* name, Diagnostic& why);
EnvironmentResult ReadEnvironment(EngineState& s, const char* path, Diagnostic& why);

} // namespace dorn
