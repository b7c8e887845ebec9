// The state of one material point that the yield value, the plastic
// potential, their gradients and the flow share: the stress, its invariants
// and the strengths mobilised at the hardening parameter, computed once per
// state and handed on instead of being derived again in every routine.
#pragma once

#include "material/invariants.h"
#include "material/strength_laws.h"
#include "material/tensor4.h"
#include "model/model_store.h"

namespace kestrin {

struct material_point {
    vec4 sig;
    double kappa;
    stress_invariants inv;
    mobilised_strength strength;
};

material_point material_point_at(const vec4& sig, double kappa, const material_record& mat);

} // namespace kestrin
