// The GA parameter file (problem + ".GA"), written by the user and read token
// by token at the start of every run. Each field is a line "label value":
// the label is a single word, not compared, and names the field in a
// message; the value must be one whole number of the field's kind. Counts
// are read as 16-bit values and kept in 8 bits (their low byte), as the
// engine's counts are 8-bit; a kept value outside its field's range is
// refused with the value as written.
#pragma once

#include <cstdio>

#include "diagnostic.h"
#include "engine_state.h"

namespace dorn {

enum class ParamsResult { ok, cannot_open, out_of_range };

// Fills s.params and the per-variable Min, Max, Bits and RandomBits. A value
// that is not a number of its kind, a range whose Min is above its Max,
// values outside what the fixed tables hold, and a window end, RadiusFactor,
// GenGap or AlphaShare that is not a finite number, are rejected
// (out_of_range) with the line, the field's label and the reason in why.
ParamsResult GetGlobalParams(EngineState& s, const char* path, Diagnostic& why);

// The same from an open stream; name is used in the explanation only.
ParamsResult ReadGlobalParams(EngineState& s, std::FILE* file, const char* name, Diagnostic& why);

} // namespace dorn
