/*
 * Each function passes once through the element table and lets the routines of each kind work on
 * the shared model store, skipping an element whose kind has none.
 */
#include "solve/element_dispatch.h"

#include "model/model_store.h"
#include "solve/linear_algebra.h"

namespace kestrin {

void assemble_stiffness() {
    // The element routines add into Km, so sums left from an earlier assembly would be counted
    // again.
    clear_Km();
    for (int e = 0; e < model.element_count; ++e)
        if (const kind_routines* r = routines_of_kind(model.elements[e].type)) r->stiffness(e);
}

void update_stresses(int viscoplastic) {
    for (int e = 0; e < model.element_count; ++e)
        if (const kind_routines* r = routines_of_kind(model.elements[e].type)) r->stress(e, viscoplastic);
}

void update_viscoplastic() {
    for (int e = 0; e < model.element_count; ++e)
        if (const kind_routines* r = routines_of_kind(model.elements[e].type)) r->visco(e);
}

double assemble_internal_forces(int viscoplastic) {
    clear_f_int();
    for (int e = 0; e < model.element_count; ++e)
        if (const kind_routines* r = routines_of_kind(model.elements[e].type))
            r->internal_forces(e, viscoplastic);
    // The norm runs over held degrees of freedom too, not just the free ones.
    return vector_norm(model.f_int, model.dof_count);
}

} // namespace kestrin
