// The seven files of one run, named by appending a fixed suffix to the
// problem path (the path of the parameter file without ".GA"). Each name fits
// a 256-character buffer, which limits the problem path to 240 characters.
#pragma once

#include "replacement_file.h"

namespace dorn {

constexpr int max_problem_length = 240;

struct RunFiles {
    char parameters[path_capacity] = {};  // ".GA"
    char environment[path_capacity] = {}; // ".DORN"
    char phenotypes[path_capacity] = {};  // ".PHT"
    char objectives[path_capacity] = {};  // ".DAT"
    char status[path_capacity] = {};      // ".ERR"
    char statistics[path_capacity] = {};  // ".statistics.txt"
    char best[path_capacity] = {};        // ".best.txt"
};

// False, with no name built, when the problem path is longer than 240 characters.
bool BuildRunFiles(RunFiles& files, const char* problem);

} // namespace dorn
