// Names of the 18 values of the solver's material line, in its column order:
// the short names of the GA file and the reports, and the names printed with
// the identified values.
#pragma once

#include "korvo_state.h"

namespace korvo {

constexpr const char* parameter_short_names[material_values] = {"rho", "E",    "nu",   "Kw",  "phi0", "c0",
                                                                "kf1", "kf2",  "phip", "kc1", "kc2",  "cp",
                                                                "kf3", "phir", "kc3",  "cr",  "psif", "psir"};

constexpr const char* parameter_names[material_values] = {
    "rho (density)",
    "E (Young's modulus)",
    "nu (Poisson's ratio)",
    "Kw (pore-fluid stiffness)",
    "phi0 (initial friction angle)",
    "c0 (initial cohesion)",
    "kf1 (friction: end of hardening, %)",
    "kf2 (friction: end of peak, %)",
    "phip (peak friction angle)",
    "kc1 (cohesion: end of hardening, %)",
    "kc2 (cohesion: end of peak, %)",
    "cp (peak cohesion)",
    "kf3 (friction: start of residual, %)",
    "phir (residual friction angle)",
    "kc3 (cohesion: start of residual, %)",
    "cr (residual cohesion)",
    "psif (dilatancy factor)",
    "psir (residual dilatancy angle)",
};

} // namespace korvo
