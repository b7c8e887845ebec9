// The material matrix of a Gauss point: elastic, or the non-associated
// Mohr-Coulomb elasto-plastic tangent at a given stress and hardening
// parameter, together with the quantities the stress integration needs.
#pragma once

#include "material/material_point.h"
#include "material/tensor4.h"
#include "model/model_store.h"

namespace kestrin {

struct material_tangent {
    mat4 De;                    // elastic matrix of the material
    mat4 Dep;                   // the material matrix of the call
    vec4 dF_dsig;               // a
    vec4 flow_vector;           // b
    vec4 De_a;                  // De a
    vec4 De_b;                  // De b
    double plastic_denominator; // d0 = b . De a
    double hardening_modulus;   // A = -dF/dkappa: > 0 hardening, < 0 softening
};

// Mode 1: elasto-plastic, Dep = De - De_b De_a^T / d0 (perfectly plastic form;
// A is returned separately and enters the plastic multiplier only). Any
// other mode: Dep = De, and only De and Dep of `out` are written.
//
// With a pore-fluid term (Kw != 0) sig is the effective stress and only the
// skeleton flows: De_a, De_b and d0 are formed with the skeleton's elastic
// matrix De' (Kw = 0), and Dep = De' - De'b (De'a)^T / d0 + Kw m m^T, so the
// fluid keeps its volumetric stiffness at a yielded point. De is the whole
// elastic matrix, fluid term included.
//
// A zero plastic denominator (b orthogonal to De a, e.g. a point on the
// hydrostatic axis with zero dilatancy) leaves no plastic direction: Dep is
// then De, so the point behaves elastically instead of dividing by zero.
// Non-finite inputs propagate unchanged.
// E is taken at the point's mean (effective) stress (material/stiffness_law.h).
void material_matrix(int mode, const material_point& pt, const material_record& mat, material_tangent& out);
// The same with Young's modulus E given.
void material_matrix(int mode, const material_point& pt, const material_record& mat, double E,
                     material_tangent& out);
// The same at the state of (sig, kappa).
void material_matrix(int mode, const vec4& sig, double kappa, const material_record& mat,
                     material_tangent& out);

// A = -(dc/dkappa dF/dc + dphi/dkappa dF/dphi) at the state of the point.
double hardening_modulus(const material_point& pt, const material_record& mat);
double hardening_modulus(const vec4& sig, double kappa, const material_record& mat);

} // namespace kestrin
