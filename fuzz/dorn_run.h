// One in-process run of the engine on the problem "p" of the scratch folder,
// with its messages thrown away.
#pragma once

#include <string>

namespace fuzz {

// "dorn <folder>/p first|next --seed 1"; the status line is in p.ERR.
void run_dorn(const char* mode);

// The GA parameter file of the drained example.
const std::string& example_parameters();

// A valid environment file of that problem, made by one "first" run.
const std::string& example_environment();

// One objective line per possible candidate.
const std::string& example_objectives();

} // namespace fuzz
