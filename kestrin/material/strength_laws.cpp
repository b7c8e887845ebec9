/*
 * Gives cohesion, friction and dilatancy as functions of the size of kappa, and the slopes that
 * the hardening modulus needs. Cohesion follows a rise, plateau, fall and residual; friction does
 * the same or, without a peak, approaches its residual value exponentially. Laws return angles in
 * degrees, while dphi_dkappa returns radians, so a change to a law must be matched in its slope.
 * strength_of gathers the values and their sines for one state.
 */
#include "material/strength_laws.h"

#include <cmath>

namespace kestrin {

namespace {

// With limits 0.01, 0.02, 0.04 and values 20, 30, 25, h = 0.03 gives 30 - 5 * 0.5 = 27.5. A zero
// k1 or equal k2 and k3 skips that branch, so neither division sees a zero.
double piecewise_law(double h, double k1, double k2, double k3, double yi, double yp, double yr) {
    if (h < k1) return yi + h * (yp - yi) / k1;
    if (h < k2) return yp;
    if (h < k3) return yp - (yp - yr) * (h - k2) / (k3 - k2);
    return yr;
}

// At a breakpoint the strict comparisons select the slope of the segment that follows.
double piecewise_slope(double h, double k1, double k2, double k3, double yi, double yp, double yr) {
    if (h < k1) return (yp - yi) / k1;
    if (h < k2) return 0.0;
    if (h < k3) return (yr - yp) / (k3 - k2);
    return 0.0;
}

} // namespace

double cohesion(double kappa, const material_record& m) {
    return piecewise_law(std::fabs(kappa), m[mat_kc1], m[mat_kc2], m[mat_kc3], m[mat_c0], m[mat_cp],
                         m[mat_cr]);
}

bool hardens_without_peak(const material_record& m) {
    return m[mat_phip] == 0.0;
}

double friction_angle(double kappa, const material_record& m) {
    const double h = std::fabs(kappa);
    if (hardens_without_peak(m)) {
        // Without a positive kf1 there is no decay length, so friction is residual from the start.
        if (!(m[mat_kf1] > 0.0)) return m[mat_phir];
        // With phi0 20, phir 30 and h equal to kf1, this gives 30 - 10 * 0.368 = 26.3 degrees.
        return m[mat_phir] - (m[mat_phir] - m[mat_phi0]) * std::exp(-h / m[mat_kf1]);
    }
    return piecewise_law(h, m[mat_kf1], m[mat_kf2], m[mat_kf3], m[mat_phi0], m[mat_phip], m[mat_phir]);
}

double dilatancy_angle(double kappa, const material_record& m) {
    const double h = std::fabs(kappa);
    if (hardens_without_peak(m)) {
        if (h < m[mat_kf2]) return m[mat_psif] * friction_angle(h, m);
        // Fading starts from the dilatancy reached at kf2, which keeps the curve continuous there.
        const double turn = m[mat_psif] * friction_angle(m[mat_kf2], m);
        if (h < m[mat_kf3]) return turn - (turn - m[mat_psir]) * (h - m[mat_kf2]) / (m[mat_kf3] - m[mat_kf2]);
        return m[mat_psir];
    }
    const double peak = m[mat_psif] * m[mat_phip];
    // This repeats the rising branch of friction scaled by psif; beyond kf2 dilatancy heads for
    // its own residual psir instead of following friction.
    if (h < m[mat_kf1]) return m[mat_psif] * (m[mat_phi0] + h * (m[mat_phip] - m[mat_phi0]) / m[mat_kf1]);
    if (h < m[mat_kf2]) return peak;
    if (h < m[mat_kf3]) return peak - (peak - m[mat_psir]) * (h - m[mat_kf2]) / (m[mat_kf3] - m[mat_kf2]);
    return m[mat_psir];
}

mobilised_strength strength_of(double phi_deg, double c, double psi_deg) {
    mobilised_strength s;
    s.phi_deg = phi_deg;
    s.c = c;
    s.psi_deg = psi_deg;
    const double phi = deg_to_rad(phi_deg);
    s.sin_phi = std::sin(phi);
    s.cos_phi = std::cos(phi);
    s.sin_psi = std::sin(deg_to_rad(psi_deg));
    // Only an exactly zero psi gets the substitute angle; sin_psi itself stays zero.
    s.sin_psi_cone = psi_deg == 0.0 ? std::sin(deg_to_rad(flat_potential_deg)) : s.sin_psi;
    return s;
}

mobilised_strength mobilised_strengths(double kappa, const material_record& mat) {
    return strength_of(friction_angle(kappa, mat), cohesion(kappa, mat), dilatancy_angle(kappa, mat));
}

double dc_dkappa(double kappa, const material_record& m) {
    return piecewise_slope(std::fabs(kappa), m[mat_kc1], m[mat_kc2], m[mat_kc3], m[mat_c0], m[mat_cp],
                           m[mat_cr]);
}

double dphi_dkappa(double kappa, const material_record& m) {
    if (hardens_without_peak(m)) {
        if (!(m[mat_kf1] > 0.0)) return 0.0;
        return deg_to_rad(m[mat_phir] - m[mat_phi0]) / m[mat_kf1] * std::exp(-std::fabs(kappa) / m[mat_kf1]);
    }
    return piecewise_slope(std::fabs(kappa), m[mat_kf1], m[mat_kf2], m[mat_kf3], deg_to_rad(m[mat_phi0]),
                           deg_to_rad(m[mat_phip]), deg_to_rad(m[mat_phir]));
}

} // namespace kestrin
