// Stiffness of the soil skeleton that grows with the mean effective stress:
//
//   E(p') = E_ref (max(p', p_floor) / p_ref)^m,   p_floor = floor_share p_ref,
//
// with p' = -p the mean effective stress, compression positive (the solver's
// stresses are tension positive), E_ref the material's E, p_ref its reference
// stress and 0 <= m <= 1. Poisson's ratio stays constant, so the bulk and the
// shear modulus follow the same law. Below the floor E is constant, so a
// point unloaded to zero or into tension keeps a finite, positive stiffness.
//
// The mean effective stress is the variable (not the minor principal stress
// of the Hardening Soil model) because it is an invariant that every routine
// already has, it needs no principal directions when the shear stress trz is
// non-zero, and it is smooth where the minor principal stress switches
// direction at the extension corner. For drained triaxial paths the two give
// the same fit.
//
// Over a strain increment along a straight path the law is integrated
// exactly: with nu constant, dp' = E(p') / (3 (1 - 2 nu)) d(eps_v'), which has
// a closed form (a power law above the floor, linear below it), and the
// deviatoric stress follows the shear modulus's mean over the same path,
// which is G / K times the mean bulk modulus. Both give one secant modulus
// E_s = 3 (1 - 2 nu) dp' / d(eps_v'), so De(E_s) deps is the exact elastic
// increment, whatever the step size.
#pragma once

#include "material/tensor4.h"
#include "model/model_store.h"

namespace kestrin {

// The default reference stress of E (the file's stress unit, kPa).
constexpr double default_reference_stress = 100.0;
// The floor of the law's mean effective stress, as a share of p_ref.
constexpr double stiffness_floor_share = 0.01;

// E depends on the stress; with m = 0 every routine keeps the constant E of
// the material, to the bit.
inline bool has_stiffness_law(const material_record& mat) {
    return mat[mat_m] != 0.0;
}

// E at the mean stress p (tension positive; the effective stress of the skeleton).
double tangent_modulus(const material_record& mat, double p);

// The secant modulus of a strain increment with volumetric part deps_v
// (tension positive) from the mean stress p: the stress change of the law
// integrated along the increment is De(E_s) deps. A purely deviatoric
// increment keeps p and gives E(p).
double secant_modulus(const material_record& mat, double p, double deps_v);
// The same with E(p), tangent_modulus(mat, p), known: a point's E at the
// start of its step serves every iteration of the step.
double secant_modulus_from(const material_record& mat, double p, double E_at_p, double deps_v);

// De of the material (its Kw included) with E taken at the mean stress p.
mat4 tangent_elastic_matrix(const material_record& mat, double p);

// The elastic stress change of the strain increment deps from the
// (effective) stress sig: De deps with the material's constant E, or the
// exact integral of the law, De(E_s) deps.
vec4 elastic_increment(const material_record& mat, const vec4& sig, const vec4& deps);

} // namespace kestrin
