// The search ranges of an oedometer test: identified alone, and beside the
// triaxial tests of a series of one sand (oedometer_held_values.h says what
// the oedometer's curve can and cannot tell).
#pragma once

#include "first_estimates.h"
#include "oedometer_setup.h"

#include <string>
#include <vector>

namespace korvo {

// Alone: the sand ranges of search_ranges, E from a third to three times the
// loading curve's estimate at p' = 100 kPa, the stiffness exponent m free
// within 0.3 of its estimate (p_ref 100 kPa held), the contractive flow psif
// -1 ... 0.3, the cohesion of first yield c0 0 ... 20 kPa kept through the
// compaction, and the strength and shear dilatancy held at
// oedometer_held_values. Returns the number of variables of the GA file (20:
// the 18 and m, p_ref) and says in `summary`, a line each, what is held and
// why.
int oedometer_alone_ranges(const OedometerEstimates& estimates, ParameterRange (&ranges)[max_parameters],
                           std::string& summary);

// Joins oedometer tests to the ranges of a series of triaxial tests
// (`variables` of them, as series_ranges and series_law_ranges left them):
// the stiffness from the oedometer too (E joined with its range, m free about
// the oedometer's exponent), the strength and the dilatancy in shear from the
// triaxial tests, and the contractive flow (psif down to -1) that compacts
// the sand in the ring. With the state law free the triaxial tests take
// their dilatancy from Bolton's index and psif, held for them, serves the
// oedometer tests alone, which record no void ratio at the start of shearing
// and run without the law. Returns the number of variables (20 or more).
int join_oedometer_ranges(const std::vector<OedometerEstimates>& oedometers, int variables,
                          ParameterRange (&ranges)[max_parameters], std::string& summary);

} // namespace korvo
