/*
 * Derives invariants and strengths together from one sig and kappa; changing either afterwards
 * calls for a new point.
 */
#include "material/material_point.h"

namespace kestrin {

material_point material_point_at(const vec4& sig, double kappa, const material_record& mat) {
    material_point pt;
    pt.sig = sig;
    pt.kappa = kappa;
    pt.inv = invar(sig);
    pt.strength = mobilised_strengths(kappa, mat);
    return pt;
}

} // namespace kestrin
