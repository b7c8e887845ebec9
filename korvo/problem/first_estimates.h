// First estimates read off a measured triaxial compression test, as a lab
// engineer reads them before any fitting, and the search ranges built from
// them.
//
// From the effective principal stresses s1' = t + s', s3' = s' - t (columns
// 11 and 12 of the measured file) and the ratio R = s1'/s3':
//   mobilised friction angle   sin phi = (R - 1) / (R + 1)
//   peak                       phi at the largest R (ratios smoothed over a
//                              few rows so that one noisy row does not set it)
//   end                        phi of the mean R over the last 3 % of strain
//   strain at the peak         axial strain of the largest R
//   levelling strain           first strain after the peak where R has come
//                              down to R_end + 0.1 (R_peak - R_end); without
//                              a peak, where R has made 95 % of its rise
//   E50                        q_peak / 2 over the axial strain where q first
//                              reaches half its peak (secant); of the first
//                              peak where q dips by 5 % after it and climbs
//                              to its largest value later
//   initial tangent Ei         1/a of the hyperbola eps/q = a + b eps fitted
//                              to the rows between 5 % and 70 % of q_peak
//                              before the peak (Kondner's transformation)
//   plastic strain             eps - (q - q0) / Ei at the peak and at the
//                              levelling strain (0.3 eps at least): the
//                              strain the hardening parameter follows
//   dilatancy rate             d = -d(eps_v)/d(eps_1) (eps_v compression
//                              positive), the slope of a straight line over a
//                              window of strain around each row; its largest
//                              value and its value over the last 10 % of
//                              strain
//   dilatancy angle            of a Mohr-Coulomb plastic potential in
//                              triaxial compression (flow at the compression
//                              corner):  d = 2 sin psi / (1 - sin psi),
//                              so  sin psi = d / (2 + d)
//   undrained path             p' = (s1' + 2 s3') / 3, q = s1' - s3'; phase
//                              transformation at the smallest p' before the
//                              end (contraction turns to dilation), the end p'
//                              and q, the largest and smallest excess pore
//                              pressure u - u0
#pragma once

#include "korvo_state.h"

#include <string>
#include <vector>

namespace korvo {

// The search range of one of the 18 material parameters (equal bounds: held
// fixed), in the units of the solver's material line.
struct ParameterRange {
    const char* name;
    double min, max;
};

// One measured row in the quantities the estimates use: axial strain and
// volumetric strain [%] (compression positive), effective principal
// stresses and pore pressure [kPa].
struct CurvePoint {
    double e1 = 0.0, ev = 0.0, s1 = 0.0, s3 = 0.0, u = 0.0;
    // An extension test's row, its strain mirrored and s1 the cell pressure
    // (measured_curve): the mean stress counts s1 twice.
    bool extension = false;
};

struct FirstEstimates {
    bool undrained = false;
    int rows = 0;
    double confining = 0.0;     // s3' of the first row [kPa]
    double final_strain = 0.0;  // [%]
    double phi_peak = 0.0;      // [deg], at the largest s1'/s3'
    double ratio_peak = 0.0;    // largest s1'/s3'
    double strain_peak = 0.0;   // [%]
    double phi_end = 0.0;       // [deg]
    double strain_level = 0.0;  // [%]
    double plastic_peak = 0.0;  // plastic axial strain at the peak [%]
    double plastic_level = 0.0; // and where the curve levels off [%]
    bool has_peak = false;      // phi_peak exceeds phi_end by 1 deg or more
    double q_peak = 0.0;        // largest deviator [kPa]
    double strain_q_peak = 0.0; // [%]
    double e50 = 0.0;           // secant modulus to half the peak [MPa]
    double e_initial = 0.0;     // initial tangent [MPa]
    // The deviator's first peak, where it falls by 5 % or more after it
    // before it climbs to its largest value (loose undrained sand through its
    // phase transformation): E50 and the initial tangent are read off the
    // rise to that peak, the part of the curve that the stiffness governs.
    bool stiffness_from_first_peak = false;
    double q_first_peak = 0.0;      // [kPa]
    double strain_first_peak = 0.0; // [%]
    double dilatancy_max = 0.0;     // largest -d(eps_v)/d(eps_1)
    double strain_dilatancy = 0.0;
    double psi_max = 0.0; // [deg]
    double dilatancy_end = 0.0;
    double psi_end = 0.0; // [deg]
    // Undrained tests: the effective stress path.
    bool has_phase_transformation = false;
    double pt_strain = 0.0, pt_p = 0.0, pt_q = 0.0, pt_phi = 0.0;
    double end_p = 0.0, end_q = 0.0;
    double u_excess_max = 0.0, u_excess_min = 0.0;
};

// The rows of a measured file (Data of a state filled by
// read_experimental_file).
std::vector<CurvePoint> measured_curve(const KorvoState& state);

// A test whose volumetric strain stays 0 while the pore pressure changes by
// more than 1 % of the first effective cell pressure was sheared undrained.
bool looks_undrained(const std::vector<CurvePoint>& curve);

// A drained test whose file records the volume change (the largest |eps_v|
// at least volume_change_threshold): worth scoring beside the deviator, since
// eps_v is what fixes Poisson's ratio and the dilatancy.
constexpr double volume_change_threshold = 0.01; // [%]
bool measures_volume_change(const std::vector<CurvePoint>& curve);

// Raises KorvoError (naming `source`) when the curve cannot carry the
// estimates: fewer than 5 rows, no deviator, a non-positive s3'.
FirstEstimates first_estimates(const std::vector<CurvePoint>& curve, bool undrained,
                               const std::string& source);

// The short table that --estimate prints and writes beside the measured file.
std::string estimates_table(const FirstEstimates& estimates, const std::string& name);

// The search ranges of one test from its estimates (the rules are in the
// README's section on search ranges).
void ranges_from_estimates(const FirstEstimates& estimates, bool clay, ParameterRange (&ranges)[18]);

// The ranges of a series of tests of one material: every test's ranges
// joined, cohesions free (several cell pressures separate c from phi), the
// friction thresholds kept in order.
void series_ranges(const std::vector<FirstEstimates>& tests, bool clay, ParameterRange (&ranges)[18]);

// Index void ratios of the database's fine sand, as recalled: the defaults of
// a series' state law, which a user changes in the GA file.
constexpr double default_e_max = 1.054;
constexpr double default_e_min = 0.677;

// The optional laws of a series (ranges[18..26]; ranges[0..17] as
// series_ranges left them): the stiffness exponent m free (0..1, p_ref 100
// kPa held) where the tests' cell pressures differ by half or more; the state
// law free (Q, a_phi, a_psi; R 1, e_max and e_min held at the defaults; phip
// and psif, which it replaces, held) where every test records its void ratio
// and the tests span pressures or void ratios. Returns the number of
// variables the series' GA file holds (18: both held off; 20: m alone; 27)
// and says in `summary` which are free and why, one line each.
int series_law_ranges(const std::vector<FirstEstimates>& tests, const std::vector<double>& void_ratios,
                      ParameterRange (&ranges)[max_parameters], std::string& summary);

// Angle of a ratio s1'/s3' [deg]; dilatancy angle of a rate d [deg].
double friction_angle_of_ratio(double ratio);
double dilatancy_angle_of_rate(double rate);

} // namespace korvo
