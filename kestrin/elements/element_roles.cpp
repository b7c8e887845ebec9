/*
 * Runs the element integrals for whichever kind the passed description stands for. Geometry is
 * stored first, and the stiffness, stress, internal-force and volume loops then read it back from
 * the element record, so they need no Jacobian evaluation. Stiffness and forces are summed in
 * local arrays before being handed over to the global system once per element.
 */
#include "elements/element_roles.h"

#include "material/compression_cap.h"
#include "material/elastic_matrix.h"
#include "material/stiffness_law.h"
#include "model/model_store.h"

namespace kestrin {

void element_store_geometry(int e, const kind_description& k) {
    if (e < 0 || e >= max_elements) return;
    element_record& el = model.elements[e];
    // Four strain rows by two columns per node, packed without gaps: 48 entries for six nodes, 72
    // for nine.
    const int entries = 4 * 2 * k.nodes;
    for (int g = 0; g < k.points; ++g) {
        point_geometry& p = el.geometry[g];
        p.det_J = k.bmatrix(e, g);
        // Copied at once because the next bmatrix call of this kind overwrites the shared buffer.
        for (int i = 0; i < entries; ++i) p.B[i] = k.B[i];
        k.gauss_xy(e, g, p.r, p.z);
    }
}

void element_stiffness(int e, const kind_description& k) {
    double Ke[max_element_dofs * max_element_dofs] = {};
    for (int g = 0; g < k.points; ++g) {
        const mat4 D = stiffness_material_matrix(e, g);
        const point_geometry& p = model.elements[e].geometry[g];
        // The factor r makes this a volume integral per radian of the axisymmetric body.
        add_btdb(k.nodes, p.B, D, k.rule[g].w * p.det_J * p.r, Ke);
    }
    assemble_element_matrix(e, k.nodes, Ke);
}

void element_stress(int e, int vp, const kind_description& k) {
    double u[max_element_dofs];
    gather_du(e, k.nodes, u);
    for (int g = 0; g < k.points; ++g) {
        const point_geometry& p = model.elements[e].geometry[g];
        const vec4 deps = strain_from_b(k.nodes, p.B, u);
        update_gauss_point(e, g, deps, vp, k.flag_rule, p.r, p.z);
    }
}

void element_visco(int e, int points) {
    const material_record& m = model.elements[e].mat;
    // The relaxation stress is the skeleton's: the pore fluid is not relaxed,
    // it follows the total strain of the next solution.
    if (relaxes_point_by_point(m)) {
        for (int g = 0; g < points; ++g) visco_update_law_point(e, g);
        return;
    }
    // E and nu belong to the element, so one matrix serves all its points.
    const mat4 De = elastic_matrix(m[mat_E], m[mat_nu], 0.0);
    for (int g = 0; g < points; ++g) visco_update_point(e, g, De);
}

void element_fint(int e, int vp, const kind_description& k) {
    double f[max_element_dofs] = {};
    for (int g = 0; g < k.points; ++g) {
        const point_geometry& p = model.elements[e].geometry[g];
        add_bt_s(k.nodes, p.B, internal_force_stress(e, g, vp), p.det_J * p.r * k.rule[g].w, f);
    }
    scatter_internal_forces(e, k.nodes, f);
}

double element_shape_volume(int e, int k, const kind_description& kind) {
    // Node numbers start at 1 here, so k = 1 reads N[0] below.
    if (k < 1 || k > kind.nodes) return 0.0;
    double volume = 0.0;
    for (int g = 0; g < kind.points; ++g) {
        const point_geometry& p = model.elements[e].geometry[g];
        double N[9];
        kind.shape(g, N);
        volume += p.det_J * p.r * N[k - 1] * kind.rule[g].w;
    }
    return volume;
}

} // namespace kestrin
