// Isotropic linear elasticity of the soil skeleton in axisymmetry, with an
// optional pore-fluid stiffness term for undrained behaviour.
#pragma once

#include "material/tensor4.h"

namespace kestrin {

// De for Young's modulus E, Poisson's ratio nu and pore-fluid stiffness Kw
// (bulk modulus of the pore fluid over porosity; 0 = drained). Kw adds
// Kw * m * m^T with m = (1, 1, 0, 1): every normal stress grows by Kw times
// the volumetric strain, the shear modulus is unaffected.
mat4 elastic_matrix(double E, double nu, double Kw);

// The skeleton's stress De eps (Kw = 0) without forming the matrix.
vec4 elastic_stress(double E, double nu, const vec4& eps);
// The stresses of two strains under one elastic matrix, its moduli formed
// once: the same values as two calls of elastic_stress.
void elastic_stresses(double E, double nu, const vec4& eps_a, const vec4& eps_b, vec4& sig_a, vec4& sig_b);

} // namespace kestrin
