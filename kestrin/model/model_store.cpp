/*
 * Holds the one global model and the functions that empty and fill it. reset_model returns the
 * mesh, loads, constraints and element states to an empty start, after which the add functions
 * enter nodes, forces and constraints. Nodal vectors are laid out as r, z pairs, two entries per
 * node.
 */
#include "model/model_store.h"

#include <cstring>

namespace kestrin {

model_store model;

// e is not range-checked here, so it must lie in 0 to max_elements - 1.
void reset_element(int e) {
    element_record& el = model.elements[e];
    std::memset(&el.mat, 0, sizeof el.mat);
    for (int g = 0; g < max_gauss_points; ++g) {
        el.gp_plastic[g] = 0;
        // Negative means elastic; a start value of 0 would already count as yielding where F >= 0
        // is tested.
        el.gp_yield_value[g] = -1.0;
        el.gp_pore_pressure[g] = 0.0;
        el.gp_hardening[g] = 0.0;
        el.gp_hardening_start[g] = 0.0;
        el.gp_relaxed_yield[g] = 0.0;
        el.gp_relaxed_multiplier[g] = 0.0;
        for (int k = 0; k < 4; ++k) {
            el.gp_return_start[g][k] = 0.0;
            el.gp_strain[g][k] = 0.0;
            el.gp_stress[g][k] = 0.0;
            el.gp_dstress[g][k] = 0.0;
            el.gp_dstrain[g][k] = 0.0;
            el.gp_vp_strain[g][k] = 0.0;
            el.gp_vp_stress[g][k] = 0.0;
            el.gp_flow[g][k] = 0.0;
            el.gp_stiffness_mismatch[g][k] = 0.0;
        }
        el.gp_matrix_modulus[g] = 0.0;
        el.gp_step_modulus[g] = 0.0;
        el.gp_step_secant[g] = 0.0;
        el.gp_secant_share_before[g] = 0.0;
        el.gp_linear_modulus[g] = 0.0;
        el.gp_unbalanced[g] = 0;
        el.gp_cap_pressure[g] = 0.0;
        el.gp_cap_pressure_start[g] = 0.0;
        el.gp_cap_yield[g] = -1.0;
        el.gp_cap_hardening[g] = 0.0;
        el.gp_cone_rate[g] = 0.0;
        el.gp_cap_rate[g] = 0.0;
        for (int k = 0; k < 4; ++k) el.gp_cap_flow[g][k] = 0.0;
        el.gp_xy[g][0] = 0.0;
        el.gp_xy[g][1] = 0.0;
    }
}

void reset_model() {
    clear_Km();
    clear_f_act();
    clear_du();
    clear_f_int();
    for (auto& c : model.constraints) c = {0, free_component, free_component};
    model.constraint_count = 0;
    model.path_count = 0;
    model.step_factor = 1.0;
    model.element_count = 0;
    model.node_count = 0;
    model.dof_count = 0;
    // Covers every slot, not just those in use, so no state of an earlier, larger mesh survives.
    for (int e = 0; e < max_elements; ++e) reset_element(e);
}

// The count rises with each accepted call, whatever i is, so enter each node once: three calls
// give 6 degrees of freedom.
void add_node(int i, double r, double z) {
    if (i < 0 || i >= max_nodes) return;
    model.node_xy[i][0] = r;
    model.node_xy[i][1] = z;
    ++model.node_count;
    model.dof_count = 2 * model.node_count;
}

// Forces accumulate over calls; node 3 adds to entries 6 and 7.
void add_nodal_force(int n, double fr, double fz) {
    if (n < 0 || n >= max_nodes) return;
    model.f_act[2 * n] += fr;
    model.f_act[2 * n + 1] += fz;
}

void add_internal_force(int n, double fr, double fz) {
    if (n < 0 || n >= max_nodes) return;
    model.f_int[2 * n] += fr;
    model.f_int[2 * n + 1] += fz;
}

// When the table is full, returns false and stores nothing.
bool add_constraint(int n, double vr, double vz) {
    if (model.constraint_count >= max_constraints) return false;
    model.constraints[model.constraint_count++] = {n, vr, vz};
    return true;
}

// sizeof spans the whole matrix only while Km is an array member, not a pointer.
void clear_Km() {
    std::memset(model.Km, 0, sizeof model.Km);
}
void clear_f_act() {
    std::memset(model.f_act, 0, sizeof model.f_act);
}
void clear_f_int() {
    std::memset(model.f_int, 0, sizeof model.f_int);
}
void clear_du() {
    std::memset(model.du, 0, sizeof model.du);
}

} // namespace kestrin
