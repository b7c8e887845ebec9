// The GA parameter file (problem + ".GA"), written by the user and read token
// by token at the start of every run. Labels are single words that are
// skipped without being compared; integers are read as 16-bit values and kept
// in 8 bits (their low byte), as the engine's counts are 8-bit.
#pragma once

#include <cstdio>

#include "diagnostic.h"
#include "engine_state.h"

namespace dorn {

enum class ParamsResult { ok, cannot_open, out_of_range };

// Fills s.params and the per-variable Min, Max, Bits and RandomBits. Values
// outside what the fixed tables hold, and a window end, RadiusFactor, GenGap
// or AlphaShare that is not a finite number, are rejected (out_of_range) with
// the reason in why.
ParamsResult GetGlobalParams(EngineState& s, const char* path, Diagnostic& why);

// The same from an open stream; name is used in the explanation only.
ParamsResult ReadGlobalParams(EngineState& s, std::FILE* file, const char* name, Diagnostic& why);

} // namespace dorn
