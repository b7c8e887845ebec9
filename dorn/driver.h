// One run of the engine: `dorn <problem> first|next [--seed N]`.
//
// "first" creates a random population; "next" scores the objectives of the
// last candidate list, breeds the next generation and lists its candidates.
// Every outcome is reported through the status file; the exit code is 0.
#pragma once

#include <cstdio>

#include "engine_state.h"

namespace dorn {

// s is cleared first: every run starts from a zeroed state. Usage goes to
// out; explanations of failures (the status file has one line only) to err.
int RunEngine(int argc, const char* const* argv, EngineState& s, std::FILE* out, std::FILE* err);

} // namespace dorn
