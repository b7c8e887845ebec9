// Mohr-Coulomb yield function and the non-associated plastic potential,
// written in the invariants p, J and the Lode angle theta.
//
// F = J - g(theta, phi) * (c / tan(phi) - p),  g = sin(a) / (cos(theta) - sin(theta) sin(a) / sqrt 3)
// is the criterion p sin(phi) + J m - c cos(phi) = 0 divided by the positive
// factor m = cos(theta) - sin(theta) sin(phi) / sqrt 3; F has stress units,
// F <= 0 is elastic. The potential has the same shape with the dilatancy
// angle and passes through the current stress. Angles phi, psi in degrees.
//
// Each routine takes the invariants of the stress and the mobilised
// strengths, computed once per material-point state (material_point.h); the
// forms taking a stress and strengths compute them first.
#pragma once

#include "material/invariants.h"
#include "material/strength_laws.h"
#include "material/tensor4.h"
#include "model/model_store.h"

namespace kestrin {

// Lode-angle shape factor of a Mohr-Coulomb cone of angle alpha (degrees).
double mc_shape(double theta, double alpha_deg);

// Evaluated as J - (c cos(phi) - p sin(phi)) / m, the same function as
// above, which stays defined for phi = 0 (the Tresca limit J cos(theta) = c).
double yield_value(const stress_invariants& inv, const mobilised_strength& s);
double yield_value(const vec4& sig, double phi_deg, double c);

// Derivatives with respect to the strength parameters, with phi and c taken
// from the laws at kappa. dF_dphi is per radian.
double dF_dphi(const stress_invariants& inv, const mobilised_strength& s);
double dF_dc(const stress_invariants& inv, const mobilised_strength& s);
double dF_dphi(const vec4& sig, double kappa, const material_record& mat);
double dF_dc(const vec4& sig, double kappa, const material_record& mat);

// Mean stress at the apex of the plastic potential through the stress. psi =
// 0 is replaced by flat_potential_deg (a nearly flat cone: purely deviatoric
// flow).
double potential_apex(const stress_invariants& inv, const mobilised_strength& s);
double potential_apex(const vec4& sig, double phi_deg, double psi_deg, double c);

struct flow_gradients {
    vec4 dF_dsig;     // a, gradient of the yield function
    vec4 flow_vector; // b, gradient of the plastic potential
};

// |sin theta| above this uses the corner gradients of the Drucker-Prager
// cone through the nearer corner (the Lode-angle gradient is singular there).
constexpr double corner_sin_theta = 0.49;

flow_gradients smooth_gradients(const stress_invariants& inv, const invariant_gradient_set& grad,
                                const mobilised_strength& s);
flow_gradients corner_gradients(const stress_invariants& inv, const invariant_gradient_set& grad,
                                const mobilised_strength& s);
flow_gradients smooth_gradients(const vec4& sig, const invariant_gradient_set& grad, double phi_deg,
                                double psi_deg, double c);
flow_gradients corner_gradients(double theta, const invariant_gradient_set& grad, double phi_deg,
                                double psi_deg);

} // namespace kestrin
