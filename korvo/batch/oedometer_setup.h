// What --new-test writes for an oedometer test (test_kind.h): the loading
// path that follows the measured sigma1, the supports of the ring, and the
// first estimates read off the loading curve.
//
// The specimen is stress controlled: the loads file puts a reference top
// pressure P = (largest measured sigma1) - start on the top edge (consistent
// nodal forces per radian of the four-node element, p R^2 / 6 on the axis
// node and p R^2 / 3 on the outer one), and its path (second_stage_files.h
// of the solver) runs one segment per measured branch: factor +1 loading,
// -1 unloading, each a whole number of steps of dLoad = 1 / steps, so that
// sigma1 turns where the measurement turned (within half a step; never
// below the start). The prescribed-displacements file holds the outer nodes
// (2, 3) radially: the ring. The specimen starts from a small isotropic
// stress, oedometer_start_stress: a sand without cohesion carries no shear
// at zero stress, and the stiffness law needs a mean stress to start from.
#pragma once

#include "first_estimates.h"
#include "korvo_state.h"

#include <string>
#include <vector>

namespace korvo {

constexpr double oedometer_start_stress = 1.0; // kPa

struct OedometerPath {
    double start = oedometer_start_stress; // kPa
    double reference_load = 0.0;           // P [kPa]
    // Per segment: the load factor at its end and its factor (+1, -1).
    std::vector<std::pair<double, double>> segments;
    int steps = 0;             // in all
    double load_end = 0.0;     // the load factor at the end
    std::vector<double> turns; // sigma1 at each turn [kPa], the last row's included
};

// The path of the measured file in steps of 1 / steps_per_load of P.
// Raises KorvoError naming `source` when sigma1 never rises above the
// start, or the path needs more segments or steps than the solver and a
// simulated table hold.
OedometerPath oedometer_path(const KorvoState& state, int steps_per_load, const std::string& source);

// The loads file (top forces and the path) and the prescribed-displacements
// file (the ring) of the four-node specimen of radius r_m.
std::string oedometer_loads_text(const OedometerPath& path, double r_m);
std::string oedometer_ring_text();

// First estimates of the loading branch: the constrained modulus
// M = d sigma1 / d eps1 as a power law M = M_ref (sigma1 / 100 kPa)^m fitted
// (least squares in logarithms) to the tangents between the rows of the
// first loading above 10 kPa; the Young's modulus of an elastic specimen of
// Poisson's ratio nu with that constrained modulus at the mean stress of
// p_ref = 100 kPa (sigma1 = 100 (3 / (1 + 2 K0)), K0 = nu / (1 - nu)).
struct OedometerEstimates {
    int rows = 0;             // tangents used
    double modulus_100 = 0.0; // M_ref [MPa]
    double exponent = 0.0;    // m
    double young_100 = 0.0;   // E at p' = 100 kPa [MPa] for nu
    double nu = 0.3;
    double largest_strain = 0.0;         // [%]
    double strain_after_unloading = 0.0; // the smallest strain after the first turn [%]
    // The first unloading read as elastic with the same exponent: its
    // constrained modulus M_ur at sigma1 = 100 kPa from the strain it
    // recovers, eps_top - eps_after = 100^m (s_top^(1-m) - s_after^(1-m)) /
    // ((1 - m) M_ur), and E there as young_100 is; 0 without an unloading.
    double unloading_modulus_100 = 0.0; // [MPa]
    double unloading_young_100 = 0.0;   // [MPa]
};
OedometerEstimates oedometer_estimates(const KorvoState& state, const std::string& source);

std::string oedometer_estimates_table(const OedometerEstimates& estimates, const std::string& name);

} // namespace korvo
