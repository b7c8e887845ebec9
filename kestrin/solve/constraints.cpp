/*
 * Walks the constraint table and turns each held component into an edit of the global matrix or
 * vectors. For a tangent solve, apply_constraints runs between assembly and GAUSS. Afterwards
 * impose_constraints replaces the reactions left in du by the prescribed values.
 */
#include "solve/constraints.h"

#include "model/model_store.h"

#include <cmath>

namespace kestrin {

bool is_constrained(double value) {
    // A NaN compares false and so counts as free, as does a magnitude of exactly free_component.
    return std::fabs(value) < free_component;
}

// Calls visit(dof, value) for every constrained component in record order.
template <typename Visit> static void for_each_constrained(Visit visit) {
    for (int c = 0; c < model.constraint_count; ++c) {
        const constraint_record& rec = model.constraints[c];
        // A record of a node outside the mesh has no equations to act on.
        if (rec.node < 0 || rec.node >= model.node_count) continue;
        if (is_constrained(rec.value_r)) visit(2 * rec.node, rec.value_r);
        if (is_constrained(rec.value_z)) visit(2 * rec.node + 1, rec.value_z);
    }
}

void apply_constraints(double share) {
    const int n = model.dof_count;
    for_each_constrained([n, share](int d, double value) {
        const double v = share * value;
        model.f_act[d] = 0.0;
        for (int i = 0; i < n; ++i) {
            // The column is read before it is cleared: share 0.5, value 0.02 and Km[i][d] = 200
            // give v = 0.01 and lower f_act[i] by 2.
            model.f_act[i] -= v * model.Km[i][d];
            model.Km[i][d] = 0.0;
        }
        model.Km[d][d] = -1.0;
    });
}

void impose_constraints(const double* v, double share) {
    const int n = model.dof_count;
    for (int i = 0; i < n; ++i) model.f_act[i] = v[i];
    for_each_constrained([share](int d, double value) {
        model.f_act[d] = 0.0;
        model.du[d] = share * value;
    });
}

void zero_constrained(double* v) {
    for_each_constrained([v](int d, double) { v[d] = 0.0; });
}

void add_free_forces() {
    const int n = model.dof_count;
    // Zeroing a copy leaves f_int whole and f_act unchanged at the held entries.
    double free_part[max_dofs];
    for (int i = 0; i < n; ++i) free_part[i] = model.f_int[i];
    zero_constrained(free_part);
    for (int i = 0; i < n; ++i) model.f_act[i] += free_part[i];
}

} // namespace kestrin
