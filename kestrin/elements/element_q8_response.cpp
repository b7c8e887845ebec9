// Eight-node quadrilateral: stiffness, stress update, viscoplastic update and
// internal forces, integrated with the 3 x 3 Gauss rule.
#include "elements/element_integration.h"
#include "elements/element_kinds.h"
#include "elements/gauss_rules.h"
#include "material/elastic_matrix.h"
#include "model/model_store.h"

namespace kestrin {

namespace {
constexpr int q8_nodes = 8;
constexpr int q8_points = 9;
constexpr int q8_dofs = 2 * q8_nodes;
} // namespace

void Q8_Stiffness(int e) {
    // Starts at zero because add_btdb accumulates over the nine points.
    double Ke[q8_dofs * q8_dofs] = {};
    for (int g = 0; g < q8_points; ++g) {
        const mat4 D = stiffness_material_matrix(e, g);
        // Refills b_q8 for this point, so it has to precede add_btdb; Q8_GaussXY in between leaves
        // the buffer alone.
        const double det = Q8_BMatrix(e, g);
        double r_g, z_g;
        Q8_GaussXY(e, g, r_g, z_g);
        add_btdb(q8_nodes, &b_q8[0][0], D, gauss_3x3[g].w * det * r_g, Ke);
    }
    assemble_element_matrix(e, q8_nodes, Ke);
}

void Q8_Stress(int e, int vp) {
    double u[q8_dofs];
    // Gathered once, since the nodal displacements are common to all nine points and only B
    // changes from point to point.
    gather_du(e, q8_nodes, u);
    for (int g = 0; g < q8_points; ++g) {
        Q8_BMatrix(e, g);
        const vec4 deps = strain_from_b(q8_nodes, &b_q8[0][0], u);
        double r_g, z_g;
        Q8_GaussXY(e, g, r_g, z_g);
        update_gauss_point(e, g, deps, vp, yield_flag_rule::beyond_tolerance, r_g, z_g);
    }
}

void Q8_Visco(int e) {
    const material_record& m = model.elements[e].mat;
    // The material belongs to the element, so one De serves all nine points. No B matrix is built,
    // because the strains are not recomputed from du here.
    const mat4 De = elastic_matrix(m[mat_E], m[mat_nu], m[mat_Kw]);
    for (int g = 0; g < q8_points; ++g) visco_update_point(e, g, De);
}

void Q8_Fint(int e, int vp) {
    double f[q8_dofs] = {};
    for (int g = 0; g < q8_points; ++g) {
        const double det = Q8_BMatrix(e, g);
        double r_g, z_g;
        Q8_GaussXY(e, g, r_g, z_g);
        // b_q8 still holds point g. The factor det x r_g x w is the volume per radian that this
        // point represents.
        add_bt_s(q8_nodes, &b_q8[0][0], internal_force_stress(e, g, vp), det * r_g * gauss_3x3[g].w, f);
    }
    scatter_internal_forces(e, q8_nodes, f);
}

} // namespace kestrin
