// The loops of the solution procedures over the element table. Reading one
// role from end to end: the loop here, the kind's routine that
// routines_of_kind gives (kind_routine_table.cpp, a file of its own so that
// tests can put a model of their own in its place), the kind's file
// (elements/element_<kind>.cpp) and the role written once for every kind
// with its stored point geometry (elements/element_roles.cpp).
#include "solve/element_loops.h"

#include "model/model_store.h"
#include "solve/linear_algebra.h"

namespace kestrin {

void assemble_stiffness() {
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
    return vector_norm(model.f_int, model.dof_count);
}

} // namespace kestrin
