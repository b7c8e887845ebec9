#include "oedometer_ranges.h"

#include "new_test.h"
#include "number_text.h"
#include "oedometer_held_values.h"
#include "parameter_names.h"

#include <algorithm>
#include <cmath>

namespace korvo {

namespace {

constexpr int young = 1, first_yield = 4, first_cohesion = 5, hardening_strain = 6, cohesion_hardened = 9,
              cohesion_peak_end = 10, cohesion_residual = 14, dilatancy_factor = 16, exponent_m = 18,
              reference_stress = 19;
constexpr int peak_end = 7, residual_start = 12;
// The hardening strain of the compaction: up to 8 %, below the end of the
// peak plateau held at 9 %. Within the sand range (0.05-1 %) OE8 alone ended
// at its bound after the widenings (kf1 1.38 %); jointly with TMD12-TMD15
// the compaction took kf1 6.3 %. With c0 searched the database's four
// oedometer tests widened it to the held kf2 in 11 of 12 runs (seeds 1-3).
constexpr double kf1_high = 8.0;
// The cohesion of first yield: with it the stress ratio at which the sand
// yields falls as sigma1 grows (c + sigma' tan phi), so that under the
// ring's constant stress ratio the sand yields and compacts more with every
// load step, as a cap would make it. It stays c0 through the compaction (its
// thresholds those of the friction: kc1 at kf1's largest value, kc2 and kc3
// at the held kf2 and kf3) and falls to cp = cr (held at 1 kPa) beyond. On
// OE8 alone c0 free 0-20 kPa took the axial strain's RMS from 4.2 % to
// 2.0 % with c0 13.6-15.2 kPa from seeds 1-3; c0 1 kPa in the joint set of
// OE8 with TMD12-TMD15 took OE8 from 2.2 % to 11.2 %.
constexpr double c0_high = 20.0;
// How far the search may take m from the loading curve's exponent: the
// tangent of the constrained modulus scales with sigma1 as E does with p'
// while the stress ratio stays at K0, so the estimate is close.
constexpr double exponent_reach = 0.3;
// Contractive flow: under the constant stress ratio of the ring the shear
// surface compacts the sand only through a negative dilatancy. On OE8 the
// ranges of sand (psif >= 0) left the axial strain at 16.9 % RMS of its
// largest value, psif down to -0.8 at 6.8 %.
constexpr double psif_low = -1.0, psif_high = 0.3;

double rounded(double value, double per_unit) {
    return std::round(value * per_unit) / per_unit;
}

ParameterRange young_range(const OedometerEstimates& e) {
    return {"E", rounded(e.young_100 / 3.0, 10.0), rounded(e.young_100 * 3.0, 10.0)};
}

ParameterRange exponent_range(const OedometerEstimates& e) {
    return {"m", rounded(std::max(0.0, e.exponent - exponent_reach), 100.0),
            rounded(std::min(1.0, e.exponent + exponent_reach), 100.0)};
}

} // namespace

int oedometer_alone_ranges(const OedometerEstimates& e, ParameterRange (&r)[max_parameters],
                           std::string& summary) {
    ParameterRange sand[material_values];
    search_ranges(false, false, sand);
    std::copy(std::begin(sand), std::end(sand), r);
    r[young] = young_range(e);
    r[hardening_strain].max = kf1_high;
    r[first_cohesion] = {"c0", 0.0, c0_high};
    r[dilatancy_factor] = {"psif", psif_low, psif_high};
    r[exponent_m] = exponent_range(e);
    r[reference_stress] = {"p_ref", 100.0, 100.0};
    summary += "  held: the strength and the dilatancy in shear, which the ring's stress ratio near K0 never "
               "reaches (typical values of this sand, not widened):\n";
    for (const HeldValue& held : oedometer_held_values) {
        r[held.parameter].min = r[held.parameter].max = held.value;
        summary += "    " + std::string(parameter_short_names[held.parameter]) + " " + shortest(held.value) +
                   ": " + held.source + "\n";
    }
    r[cohesion_hardened] = {"kc1", kf1_high, kf1_high};
    r[cohesion_peak_end] = {"kc2", r[peak_end].min, r[peak_end].min};
    r[cohesion_residual] = {"kc3", r[residual_start].min, r[residual_start].min};
    summary += "  free: E " + shortest(r[young].min) + " ... " + shortest(r[young].max) + " MPa, m " +
               shortest(r[exponent_m].min) + " ... " + shortest(r[exponent_m].max) +
               " about the estimates, nu (K0), and the compaction at first yield: phi0, kf1, psif " +
               shortest(psif_low) + " ... " + shortest(psif_high) + " (contractive flow), c0 0 ... " +
               shortest(c0_high) +
               " kPa (the cohesion of first yield, kept through the compaction: kc1 " +
               shortest(kf1_high) + ", kc2 " + shortest(r[cohesion_peak_end].min) + ", kc3 " +
               shortest(r[cohesion_residual].min) + " %; with it the sand yields further as sigma1 grows)\n";
    return reference_stress + 1;
}

int join_oedometer_ranges(const std::vector<OedometerEstimates>& oedometers, int variables,
                          ParameterRange (&r)[max_parameters], std::string& summary) {
    if (oedometers.empty()) return variables;
    const bool state_law = variables > void_ratio_parameter;
    ParameterRange e_range = young_range(oedometers.front()), m_range = exponent_range(oedometers.front());
    for (const OedometerEstimates& e : oedometers) {
        e_range.min = std::min(e_range.min, young_range(e).min);
        e_range.max = std::max(e_range.max, young_range(e).max);
        m_range.min = std::min(m_range.min, exponent_range(e).min);
        m_range.max = std::max(m_range.max, exponent_range(e).max);
    }
    r[young].min = std::min(r[young].min, e_range.min);
    r[young].max = std::max(r[young].max, e_range.max);
    r[exponent_m] = m_range;
    r[reference_stress] = {"p_ref", 100.0, 100.0};
    ParameterRange sand[material_values];
    search_ranges(false, false, sand);
    r[first_yield].min = std::min(r[first_yield].min, sand[first_yield].min);
    r[first_yield].max = std::max(r[first_yield].max, sand[first_yield].max);
    if (state_law)
        r[dilatancy_factor] = {"psif", psif_low, psif_high};
    else
        r[dilatancy_factor] = {"psif", std::min(psif_low, r[dilatancy_factor].min),
                               std::max(psif_high, r[dilatancy_factor].max)};
    summary += "  oedometer tests: E " + shortest(r[young].min) + " ... " + shortest(r[young].max) +
               " MPa (the oedometer's estimates joined with the triaxial tests'), m " +
               shortest(m_range.min) + " ... " + shortest(m_range.max) +
               " free about the oedometer's exponent; the strength from the triaxial tests\n";
    summary += state_law ? "  psif " + shortest(psif_low) + " ... " + shortest(psif_high) +
                               " free for the oedometer tests alone (their files record no void ratio at the "
                               "start of shearing: they run without the state law, which gives the triaxial "
                               "tests their dilatancy), the contractive flow that compacts the sand in the ring\n"
                         : "  psif " + shortest(r[dilatancy_factor].min) + " ... " +
                               shortest(r[dilatancy_factor].max) +
                               ": down to contractive flow, which compacts the sand in the ring, up to the "
                               "triaxial tests' dilatancy\n";
    return std::max(variables, reference_stress + 1);
}

} // namespace korvo
