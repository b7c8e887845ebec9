// Names of the values of the solver's material line, in its column order: the
// 18 every line holds, then the optional stiffness law (m, p_ref) and state
// law (e0 .. a_psi) and the compression cap (E_oed, K0nc, p_p0) that a GA
// file of more than 18 variables searches. The
// short names are the GA file's and the reports'; the long ones are printed
// with the identified values.
#pragma once

#include "korvo_state.h"

namespace korvo {

constexpr const char* parameter_short_names[max_parameters] = {
    "rho", "E",     "nu", "Kw",    "phi0",  "c0",  "kf1", "kf2",   "phip",
    "kc1", "kc2",   "cp", "kf3",   "phir",  "kc3", "cr",  "psif",  "psir",
    "m",   "p_ref", "e0", "e_max", "e_min", "Q",   "R",   "a_phi", "a_psi",
    "E_oed", "K0nc", "p_p0"};

constexpr const char* parameter_names[max_parameters] = {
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
    "m (stiffness exponent)",
    "p_ref (reference stress of E, kPa)",
    "e0 (state law on: each test's own e0)",
    "e_max (largest void ratio)",
    "e_min (smallest void ratio)",
    "Q (Bolton's I_R: crushing)",
    "R (Bolton's I_R: offset)",
    "a_phi (peak friction per I_R)",
    "a_psi (peak dilatancy per I_R)",
    "E_oed (cap: oedometric modulus, MPa)",
    "K0nc (cap: s3'/s1' of NC loading)",
    "p_p0 (cap: first p_p, kPa)",
};

// Index of the void ratio at the start of shearing among the parameters: a
// state of each specimen, not a constant of the sand. A candidate's value
// only switches the state law on (above 0) or off; each test takes its own
// void ratio from its solver input or its measured file.
constexpr int void_ratio_parameter = 20;

} // namespace korvo
