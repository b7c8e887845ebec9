/*
 * Enters an element into the model store: counts it, resets its record, then writes its kind,
 * nodes and initial stress.
 */
#include "elements/element_state.h"

#include "model/model_store.h"

namespace kestrin {

void register_element(int e, int type, const int* nodes, int n, int points) {
    if (e < 0 || e >= max_elements) return;
    ++model.element_count;
    element_record& el = model.elements[e];
    // The reset has to come before the writes below, or it could wipe the initial stress.
    reset_element(e);
    el.type = type;
    for (int i = 0; i < n; ++i) el.nodes[i] = nodes[i];
    const double p0 = model.settings.ConsStress;
    for (int g = 0; g < points; ++g) {
        el.gp_stress[g][0] = p0;
        el.gp_stress[g][1] = p0;
        el.gp_stress[g][2] = 0.0;
        el.gp_stress[g][3] = p0;
    }
}

} // namespace kestrin
