// korvo --estimate MEASURED.exp.txt [--undrained | --drained] [--clay]
//
// Prints the first estimates of a measured test (first_estimates.h) and the
// search ranges --new-test would build from them, and writes the estimates
// beside the measured file as NAME.estimates.txt (a previous one kept as
// NAME.estimates.txt.previous). Drained or undrained is read from the file
// (no volumetric strain while the pore pressure changes: undrained) unless
// given.
#pragma once

#include "tool_options.h"

namespace korvo {

// argv after "--estimate"; the options: tool_options.h.
int run_estimate(int argc, char** argv);
// The estimates the options ask for; returns the exit code.
int run_estimate(const EstimateRequest& request);

} // namespace korvo
