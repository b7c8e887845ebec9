#include "oedometer_ranges.h"

#include "new_test.h"
#include "number_text.h"
#include "oedometer_held_values.h"
#include "parameter_names.h"

#include <algorithm>
#include <cmath>

namespace korvo {

namespace {

constexpr int young = 1, first_yield = 4, residual_angle = 13, dilatancy_factor = 16, exponent_m = 18,
              reference_stress = 19, state_law_first = 20, cap_modulus_value = 27, cap_ratio = 28,
              cap_pressure = 29;
// How far the search of a series may take m from the oedometer's exponent:
// the tangent of the constrained modulus scales with sigma1 as E does with
// p' while the stress ratio stays at K0, so the estimate is close.
constexpr double exponent_reach = 0.3;
// Contractive flow: under the constant stress ratio of the ring the shear
// surface compacts the sand only through a negative dilatancy (on OE8
// without the cap psif >= 0 left the axial strain at 16.9 % RMS, psif down
// to -0.8 at 6.8 %).
constexpr double psif_low = -1.0, psif_high = 0.3;

double rounded(double value, double per_unit) {
    return std::round(value * per_unit) / per_unit;
}

double degrees_to_radians(double degrees) {
    return degrees * 3.14159265358979323846 / 180.0;
}

// E unloads and reloads with the cap on: about the unloading's estimate, at
// least the loading's (a specimen without an unloading has only that).
ParameterRange young_range(const OedometerEstimates& e) {
    const double estimate = std::max(e.unloading_young_100, e.young_100);
    return {"E", rounded(estimate / 3.0, 10.0), rounded(estimate * 3.0, 10.0)};
}

ParameterRange exponent_range(const OedometerEstimates& e) {
    return {"m", rounded(std::max(0.0, e.exponent - exponent_reach), 100.0),
            rounded(std::min(1.0, e.exponent + exponent_reach), 100.0)};
}

// The loading's tangent constrained modulus at 100 kPa, as E_oed,ref is
// written [MPa].
double cap_modulus(const OedometerEstimates& e) {
    return rounded(e.modulus_100, 10.0);
}

// E_oed a factor of 2 either side of the loading's tangent at 100 kPa.
ParameterRange cap_modulus_range(const OedometerEstimates& e) {
    const double tangent = cap_modulus(e);
    return {"E_oed", rounded(tangent / 2.0, 10.0), rounded(tangent * 2.0, 10.0)};
}

// The search of an oedometer test with the compression cap on (its
// constants E_oed, K0nc, p_p0 the material line's values 28-30): the sand's
// ranges with contractive flow allowed, E the unloading-reloading modulus,
// E_oed,ref about the loading's tangent constrained modulus at 100 kPa,
// K0nc held at 1 - sin(phi) of the middle of the residual friction range (an
// oedometer without its lateral stress does not tell it), m held at the
// loading's exponent, the state law off. Fills the 18 values of `sand` (in:
// the sand's ranges) and all of `r`; returns the optional values of the
// template's material line and sets `summary` to the line --new-test prints.
std::vector<double> cap_ranges(const OedometerEstimates& e, ParameterRange (&sand)[material_values],
                               ParameterRange (&r)[max_parameters], std::string& summary) {
    sand[young] = young_range(e);
    sand[dilatancy_factor] = {"psif", psif_low, psif_high};
    std::copy(std::begin(sand), std::end(sand), r);
    const double m = rounded(e.exponent, 1000.0);
    const double phi = 0.5 * (sand[residual_angle].min + sand[residual_angle].max);
    const double k0 = rounded(1.0 - std::sin(degrees_to_radians(phi)), 1000.0);
    r[exponent_m] = {"m", m, m};
    r[reference_stress] = {"p_ref", 100.0, 100.0};
    for (int i = state_law_first; i < cap_modulus_value; ++i) r[i] = {parameter_short_names[i], 0.0, 0.0};
    r[cap_modulus_value] = cap_modulus_range(e);
    r[cap_ratio] = {"K0nc", k0, k0};
    r[cap_pressure] = {"p_p0", 0.0, 0.0};
    summary = "  compression cap on (E is the unloading-reloading modulus): E " + shortest(sand[young].min) +
              " ... " + shortest(sand[young].max) + " MPa, E_oed " + shortest(r[cap_modulus_value].min) + " ... " +
              shortest(r[cap_modulus_value].max) + " MPa about the loading's tangent at 100 kPa, K0nc " +
              fixed(k0, 3) + " = 1 - sin(" + shortest(phi) + ") held, m = " + fixed(m, 3) + " held\n";
    return {m, 100.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, cap_modulus(e), k0, 0.0};
}

} // namespace

std::vector<double> oedometer_alone_ranges(const OedometerEstimates& e, ParameterRange (&sand)[material_values],
                                           ParameterRange (&r)[max_parameters], std::string& summary) {
    std::vector<double> optional = cap_ranges(e, sand, r, summary);
    summary += "  held: the strength and the dilatancy in shear, which the ring's stress ratio near K0 never "
               "reaches (typical values of this sand, not widened):\n";
    for (const HeldValue& held : oedometer_held_values) {
        sand[held.parameter].min = sand[held.parameter].max = held.value;
        r[held.parameter] = sand[held.parameter];
        summary += "    " + std::string(parameter_short_names[held.parameter]) + " " + shortest(held.value) +
                   ": " + held.source + "\n";
    }
    // Jaky's K0nc with the held critical-state angle.
    const double k0 = rounded(1.0 - std::sin(degrees_to_radians(r[residual_angle].min)), 1000.0);
    r[cap_ratio].min = r[cap_ratio].max = k0;
    const std::size_t k0_value = static_cast<std::size_t>(cap_ratio - material_values);
    if (k0_value < optional.size()) optional[k0_value] = k0;
    summary += "    K0nc " + shortest(k0) + ": 1 - sin(phir), Jaky's ratio of the normally consolidated ring\n";
    return optional;
}

int join_oedometer_ranges(const std::vector<OedometerEstimates>& oedometers, int variables,
                          ParameterRange (&r)[max_parameters], std::string& summary) {
    if (oedometers.empty()) return variables;
    const bool state_law = variables > void_ratio_parameter;
    ParameterRange e_range = young_range(oedometers.front()), m_range = exponent_range(oedometers.front());
    ParameterRange cap_range = cap_modulus_range(oedometers.front());
    for (const OedometerEstimates& e : oedometers) {
        e_range.min = std::min(e_range.min, young_range(e).min);
        e_range.max = std::max(e_range.max, young_range(e).max);
        m_range.min = std::min(m_range.min, exponent_range(e).min);
        m_range.max = std::max(m_range.max, exponent_range(e).max);
        cap_range.min = std::min(cap_range.min, cap_modulus_range(e).min);
        cap_range.max = std::max(cap_range.max, cap_modulus_range(e).max);
    }
    r[young].min = std::min(r[young].min, e_range.min);
    r[young].max = std::max(r[young].max, e_range.max);
    r[exponent_m] = m_range;
    r[reference_stress] = {"p_ref", 100.0, 100.0};
    if (!state_law) {
        // A line with the cap writes the state law's values as 0 when it is off.
        for (int i = state_law_first; i < cap_modulus_value; ++i) r[i] = {parameter_short_names[i], 0.0, 0.0};
    }
    r[cap_modulus_value] = cap_range;
    r[cap_ratio] = {"K0nc", 0.0, 0.0};
    r[cap_pressure] = {"p_p0", 0.0, 0.0};
    ParameterRange sand[material_values];
    search_ranges(false, false, sand);
    r[first_yield].min = std::min(r[first_yield].min, sand[first_yield].min);
    r[first_yield].max = std::max(r[first_yield].max, sand[first_yield].max);
    if (state_law)
        r[dilatancy_factor] = {"psif", psif_low, psif_high};
    else
        r[dilatancy_factor] = {"psif", std::min(psif_low, r[dilatancy_factor].min),
                               std::max(psif_high, r[dilatancy_factor].max)};
    summary += "  oedometer tests: the compression cap on (E the unloading-reloading modulus, " +
               shortest(r[young].min) + " ... " + shortest(r[young].max) +
               " MPa with the triaxial tests' range; E_oed " + shortest(cap_range.min) + " ... " +
               shortest(cap_range.max) + " MPa about the loading's tangent at 100 kPa; K0nc 0: 1 - sin(phir) "
               "of the fitted phir; p_p0 0, normally consolidated), m " +
               shortest(m_range.min) + " ... " + shortest(m_range.max) +
               " free about the oedometer's exponent; the strength from the triaxial tests\n";
    summary += state_law ? "  psif " + shortest(psif_low) + " ... " + shortest(psif_high) +
                               " free for the oedometer tests alone (their files record no void ratio at the "
                               "start of shearing: they run without the state law, which gives the triaxial "
                               "tests their dilatancy)\n"
                         : "  psif " + shortest(r[dilatancy_factor].min) + " ... " +
                               shortest(r[dilatancy_factor].max) +
                               ": down to contractive flow under the ring, up to the triaxial tests' dilatancy\n";
    return max_parameters;
}

} // namespace korvo
