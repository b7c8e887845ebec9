// Effective stress of a material point in undrained behaviour.
//
// The stored stress is total: sigma = sigma' + u m, with m = (1, 1, 0, 1) and
// u = Kw eps_v the pore-fluid part (tension positive), eps_v = eps_r + eps_z +
// eps_theta the volumetric strain of the point since the start of the run.
// The soil skeleton (the material with Kw = 0) carries the plasticity: the
// yield function, the plastic potential, their gradients and the strength
// laws act on sigma'. The pore fluid is elastic and never yields.
#pragma once

#include "material/tensor4.h"
#include "model/model_store.h"

namespace kestrin {

// A material with a pore-fluid term; with Kw = 0 every routine keeps its
// drained path, total and effective stress being the same.
inline bool has_pore_fluid(const material_record& mat) {
    return mat[mat_Kw] != 0.0;
}

// The soil skeleton of a material: the same record with Kw = 0.
inline material_record skeleton_of(const material_record& mat) {
    material_record skeleton = mat;
    skeleton[mat_Kw] = 0.0;
    return skeleton;
}

inline double volumetric_strain(const vec4& eps) {
    return eps[0] + eps[1] + eps[3];
}

// sigma - u m: the effective stress of a total stress with pore-fluid part u.
inline vec4 without_pore_part(const vec4& sig, double u) {
    return {{sig[0] - u, sig[1] - u, sig[2], sig[3] - u}};
}

// sigma' + u m: the total stress of an effective stress with pore-fluid part u.
inline vec4 with_pore_part(const vec4& sig, double u) {
    return {{sig[0] + u, sig[1] + u, sig[2], sig[3] + u}};
}

} // namespace kestrin
