// Stress invariants of the Mohr-Coulomb model and their gradients.
//
// Tension is positive. The Lode angle lies in [-pi/6, pi/6]: triaxial
// compression (sz below sr = st) gives +pi/6, triaxial extension -pi/6.
#pragma once

#include "material/tensor4.h"

namespace kestrin {

// Below this J the deviatoric direction is undefined (hydrostatic stress).
constexpr double hydrostatic_J = 1e-10;

double mean_stress(const vec4& sig);
double j2_invariant(const vec4& sig);
double j3_invariant(const vec4& sig);
// Radians; 0 for a hydrostatic stress.
double lode_angle(const vec4& sig);

// The invariants of one stress that the yield and flow routines share,
// computed once per stress by invar and handed on (the role of Smith &
// Griffiths' invar): p, J2, J = sqrt(J2), J3, the Lode angle and its sine and
// cosine, each with the same value as the single-invariant functions above.
struct stress_invariants {
    double p;
    double J2;
    double J;
    double J3;
    double theta;
    double sin_theta;
    double cos_theta;
};

stress_invariants invar(const vec4& sig);

struct invariant_gradient_set {
    vec4 dp_dsig;
    vec4 dJ_dsig;
    vec4 dJ3_dsig;
    vec4 dtheta_dsig;
};

// Gradients of p, J = sqrt(J2), J3 and the Lode angle; the shear entry is the
// derivative with respect to trz itself. At a hydrostatic stress (J below
// hydrostatic_J) the gradients of J and theta are undefined and are returned
// as zero: a point on the hydrostatic axis then flows volumetrically only.
invariant_gradient_set invariant_gradients(const vec4& sig, const stress_invariants& inv);
// The same, with the invariants of sig computed here.
invariant_gradient_set invariant_gradients(const vec4& sig);

} // namespace kestrin
