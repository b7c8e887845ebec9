// The GA file a new test or a series is given: its variables' ranges (a
// range with equal bounds holds its value with one bit) and the engine's
// population, selection and sharing settings.
#pragma once

#include "first_estimates.h"

#include <string>

namespace korvo {

// A GA population and generation count that a solver run of ~40 ms and the
// engine turn into about a minute's identification.
constexpr int ga_population = 40;
constexpr int ga_generations = 60;
// An undrained test alone, searched by three times as many starts
// (new_undrained_test_starts), gets three times the generations, so that
// each start searches as long as a drained test's: its contracting and
// dilating paths leave fits far apart in the parameters with objectives
// close together, and shorter starts ended in different ones from seed to
// seed.
constexpr int ga_undrained_generations = 180;
constexpr int ga_range_bits = 10;

// The text of a GA file of `count` variables (18 to 27) with these ranges.
std::string ga_settings_text(const ParameterRange* ranges, int count, bool undrained, bool series = false,
                             int generations = ga_generations);

} // namespace korvo
