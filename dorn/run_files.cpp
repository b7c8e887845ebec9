/*
 * Derives every file name of a run from one problem path, checking the length once before any name
 * is built.
 */
#include "run_files.h"

#include <cstdio>
#include <cstring>

namespace dorn {

bool BuildRunFiles(RunFiles& f, const char* problem) {
    // The longest suffix, ".statistics.txt", has 15 characters: 240 + 15 + the terminating null
    // fill the 256 exactly. A longer suffix needs a lower limit.
    if (std::strlen(problem) > static_cast<std::size_t>(max_problem_length)) return false;
    std::snprintf(f.parameters, sizeof f.parameters, "%s.GA", problem);
    std::snprintf(f.environment, sizeof f.environment, "%s.DORN", problem);
    std::snprintf(f.phenotypes, sizeof f.phenotypes, "%s.PHT", problem);
    std::snprintf(f.objectives, sizeof f.objectives, "%s.DAT", problem);
    std::snprintf(f.status, sizeof f.status, "%s.ERR", problem);
    std::snprintf(f.statistics, sizeof f.statistics, "%s.statistics.txt", problem);
    std::snprintf(f.best, sizeof f.best, "%s.best.txt", problem);
    return true;
}

} // namespace dorn
