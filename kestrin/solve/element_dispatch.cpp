#include "solve/element_dispatch.h"

#include "elements/element_kinds.h"
#include "model/model_store.h"
#include "solve/linear_algebra.h"

namespace kestrin {

void assemble_stiffness() {
    clear_Km();
    for (int e = 0; e < model.element_count; ++e) {
        switch (model.elements[e].type) {
        case kind_Q8:
            Q8_Stiffness(e);
            break;
        default:
            break;
        }
    }
}

void update_stresses(int viscoplastic) {
    for (int e = 0; e < model.element_count; ++e) {
        switch (model.elements[e].type) {
        case kind_Q8:
            Q8_Stress(e, viscoplastic);
            break;
        default:
            break;
        }
    }
}

void update_viscoplastic() {
    for (int e = 0; e < model.element_count; ++e) {
        switch (model.elements[e].type) {
        case kind_Q8:
            Q8_Visco(e);
            break;
        default:
            break;
        }
    }
}

double assemble_internal_forces(int viscoplastic) {
    clear_f_int();
    for (int e = 0; e < model.element_count; ++e) {
        switch (model.elements[e].type) {
        case kind_Q8:
            Q8_Fint(e, viscoplastic);
            break;
        default:
            break;
        }
    }
    return vector_norm(model.f_int, model.dof_count);
}

} // namespace kestrin
