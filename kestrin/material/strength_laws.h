// Hardening and softening of cohesion, friction and dilatancy with the
// hardening parameter kappa (the accumulated plastic multiplier). Each law is
// piecewise linear in h = |kappa|: initial -> peak up to threshold 1, peak
// plateau up to threshold 2, peak -> residual up to threshold 3, residual
// beyond. The thresholds are tested in that order, so a threshold of 0 skips
// its branch without a division. Angles are in degrees.
#pragma once

#include "model/model_store.h"

namespace kestrin {

// A peak friction angle of 0 marks a material whose friction has no peak
// (dense sand sheared undrained, loose sand drained): the angle hardens from
// phi0 towards phir as phir - (phir - phi0) exp(-h / kf1), two thirds of the
// way by kf1, and never passes it; kf2 and kf3 then shape the dilatancy only.
// The piecewise law with a free phip would put a knee into that hardening
// and call it a peak below the residual angle.
bool hardens_without_peak(const material_record& mat);

double cohesion(double kappa, const material_record& mat);
double friction_angle(double kappa, const material_record& mat);
// psif times the friction law up to kf2, then linear to psir at kf3, psir beyond
// (without a peak: from psif times the friction at kf2).
double dilatancy_angle(double kappa, const material_record& mat);

// psi = 0 is replaced by this angle (degrees) where the plastic potential's
// cone angle divides: a nearly flat cone, purely deviatoric flow.
constexpr double flat_potential_deg = 1e-36;

// The strengths of a material point at one hardening parameter, with the
// sines and cosines the yield and flow routines take of them.
struct mobilised_strength {
    double phi_deg;
    double c;
    double psi_deg;
    double sin_phi;
    double cos_phi;
    double sin_psi;      // of psi itself
    double sin_psi_cone; // of the potential's cone angle (flat_potential_deg for psi = 0)
};

mobilised_strength strength_of(double phi_deg, double c, double psi_deg);
// The laws below at kappa.
mobilised_strength mobilised_strengths(double kappa, const material_record& mat);

// Slopes with respect to h (no sign factor for negative kappa).
double dc_dkappa(double kappa, const material_record& mat);
// Radians per unit kappa.
double dphi_dkappa(double kappa, const material_record& mat);

} // namespace kestrin
