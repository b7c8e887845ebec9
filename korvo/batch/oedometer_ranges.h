// The search ranges of an oedometer test: identified alone, and beside the
// triaxial tests of a series of one sand (oedometer_held_values.h says what
// the oedometer's curve can and cannot tell). Both switch the compression cap
// on (E the unloading-reloading modulus, E_oed the tangent constrained
// modulus of the loading).
#pragma once

#include "first_estimates.h"
#include "oedometer_setup.h"

#include <string>
#include <vector>

namespace korvo {

// Alone: the cap's ranges (E about the unloading's estimate, E_oed about the
// loading's tangent, m held at the loading's exponent), with the
// strength and shear dilatancy held at oedometer_held_values (on the
// template's material line too, `sand`) and K0nc at 1 - sin of the held
// residual angle. Returns the optional values of the template's material
// line and appends to `summary`, a line each, what is held and why.
std::vector<double> oedometer_alone_ranges(const OedometerEstimates& estimates,
                                           ParameterRange (&sand)[material_values],
                                           ParameterRange (&ranges)[max_parameters], std::string& summary);

// Joins oedometer tests to the ranges of a series of triaxial tests
// (`variables` of them, as series_ranges and series_law_ranges left them)
// and switches the cap on: E, the unloading-reloading modulus, joined with
// the oedometer's range about its unloading; m free about the oedometer's
// exponent; E_oed about the oedometer's loading tangent; K0nc 0, tied to
// the fitted residual angle (Jaky's 1 - sin phir), since no test measures
// the lateral stress of the ring; the strength and the dilatancy in shear
// from the triaxial tests; psif down to contractive flow. With the state law
// free the triaxial tests take their dilatancy from Bolton's index and psif,
// held for them, serves the oedometer tests alone, which record no void
// ratio at the start of shearing and run without the law. Returns the
// number of variables (all of them: the cap's values come last).
int join_oedometer_ranges(const std::vector<OedometerEstimates>& oedometers, int variables,
                          ParameterRange (&ranges)[max_parameters], std::string& summary);

} // namespace korvo
