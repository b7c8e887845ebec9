// What the handlers of the loop (korvo.cpp, korvo_runs.cpp) share.
#pragma once

#include "korvo_state.h"

#include <string>
#include <unistd.h>

namespace korvo::loop_parts {

// Timer ticks of waiting for a solver before "Still waiting for FEM..." shows.
constexpr int warning_ticks = 50;
// The engine treats an objective up to this value as a failed evaluation.
constexpr double failure_threshold = 0.01;

inline bool file_exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// The Start button's caption while the loop runs: generation/candidate.
inline std::string counter_caption(const KorvoState& s) {
    return std::to_string(s.GACounter) + "/" + std::to_string(s.FEMCounter);
}

} // namespace korvo::loop_parts
