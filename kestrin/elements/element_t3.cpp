// Three-node constant-strain triangle: one Gauss point at the centroid with
// weight 1/2, so every integral is 1/2 det r_bar (integrand). Corners listed
// clockwise (r right, z up) give a positive det, twice the element area.
#include "elements/element_kinds.h"
#include "elements/element_roles.h"
#include "elements/element_state.h"
#include "elements/gauss_rules.h"
#include "model/model_store.h"

namespace kestrin {

double b_t3[4][6];

namespace {

constexpr int t3_nodes = 3;
constexpr int t3_points = 1;
const gauss_point t3_rule[1] = {{1.0 / 3.0, 1.0 / 3.0, 0.5}};

// The callback signature carries a point index; with a single point it can be dropped.
double t3_bmatrix_at(int e, int) {
    return T3_BMatrix(e);
}
void t3_gauss_xy_at(int e, int, double& r, double& z) {
    T3_GaussXY(e, r, z);
}
// At the centroid the three linear shape functions are equal, 1/3 each; the unused slots are zero.
void t3_shape_at(int, double N[9]) {
    for (int i = 0; i < 9; ++i) N[i] = i < t3_nodes ? 1.0 / 3.0 : 0.0;
}

const kind_description t3_kind = {
    t3_nodes,      t3_points,      t3_rule,     &b_t3[0][0],
    t3_bmatrix_at, t3_gauss_xy_at, t3_shape_at, yield_flag_rule::beyond_tolerance,
};

} // namespace

void T3_GaussXY(int e, double& r, double& z) {
    const int* n = model.elements[e].nodes;
    r = (model.node_xy[n[0]][0] + model.node_xy[n[1]][0] + model.node_xy[n[2]][0]) / 3.0;
    z = (model.node_xy[n[0]][1] + model.node_xy[n[1]][1] + model.node_xy[n[2]][1]) / 3.0;
}

double T3_BMatrix(int e) {
    const int* n = model.elements[e].nodes;
    const double r1 = model.node_xy[n[0]][0], z1 = model.node_xy[n[0]][1];
    const double r2 = model.node_xy[n[1]][0], z2 = model.node_xy[n[1]][1];
    const double r3 = model.node_xy[n[2]][0], z3 = model.node_xy[n[2]][1];
    // The loop below writes five of the eight entries of each node; the other three, such as u_z
    // in the hoop row, must be zero.
    for (auto& row : b_t3)
        for (double& x : row) x = 0.0;
    // For corners (1,0), (1,1), (2,0) this gives (0-1)(1-1) - (2-1)(0-1) = 1, twice the area of
    // 1/2. The hoop term is then 1/(1+1+2) = 1/4, equal to (1/3) / (4/3).
    const double det = (z3 - z2) * (r1 - r2) - (r3 - r2) * (z1 - z2);
    const double dN_dr[3] = {(z3 - z2) / det, (z1 - z3) / det, (z2 - z1) / det};
    const double dN_dz[3] = {(r2 - r3) / det, (r3 - r1) / det, (r1 - r2) / det};
    // Hoop row: N_i / r_bar with N_i = 1/3 at the centroid.
    const double hoop = 1.0 / (r1 + r2 + r3);
    for (int i = 0; i < t3_nodes; ++i) {
        b_t3[0][2 * i] = dN_dr[i];
        b_t3[1][2 * i + 1] = dN_dz[i];
        // The shear strain is du_r/dz + du_z/dr, so the derivatives change places relative to the
        // two normal rows.
        b_t3[2][2 * i] = dN_dz[i];
        b_t3[2][2 * i + 1] = dN_dr[i];
        b_t3[3][2 * i] = hoop;
    }
    return det;
}

// T3_BMatrix and T3_GaussXY read the node numbers from the record, so registration must come
// first.
void T3_Define(int e, const int* nodes) {
    register_element(e, kind_T3, nodes, t3_nodes, t3_points);
    element_store_geometry(e, t3_kind);
}

// Weight 1/2 times N = 1/3 gives the 1/6. With det = 1 and a centroid radius of 4/3, each node
// gets 2/9, and the three together 2/3 = area x radius. It works from the current node coordinates
// rather than the stored geometry, and overwrites b_t3.
double T3_NodeVolume(int e) {
    double r, z;
    T3_GaussXY(e, r, z);
    return T3_BMatrix(e) * r / 6.0;
}

void T3_Stiffness(int e) {
    element_stiffness(e, t3_kind);
}
void T3_Stress(int e, int vp) {
    element_stress(e, vp, t3_kind);
}
void T3_Visco(int e) {
    element_visco(e, t3_points);
}
void T3_Fint(int e, int vp) {
    element_fint(e, vp, t3_kind);
}

} // namespace kestrin
