// Six-node quadratic triangle in area coordinates L1 = xi, L2 = eta,
// L3 = 1 - xi - eta, with the three mid-edge Gauss points.
//
// Node order (L1, L2): 0 (1,0)  1 (1/2,0)  2 (0,0)  3 (0,1/2)  4 (0,1)  5 (1/2,1/2):
// corner, mid-edge, corner, ... The Gauss points sit at nodes 1, 5 and 3, so
// the corner shape functions vanish there and the corner nodes get zero
// nodal volume.
#include "elements/element_geometry.h"
#include "elements/element_kinds.h"
#include "elements/element_roles.h"
#include "elements/element_state.h"
#include "elements/gauss_rules.h"
#include "model/model_store.h"

namespace kestrin {

double b_t6[4][12];

namespace {

constexpr int t6_nodes = 6;
constexpr int t6_points = 3;

void t6_shape_at(double xi, double eta, double N[9], double dxi[6], double deta[6]) {
    const double L1 = xi, L2 = eta, L3 = 1 - xi - eta;
    N[0] = L1 * (2 * L1 - 1);
    N[1] = 4 * L1 * L3;
    N[2] = L3 * (2 * L3 - 1);
    N[3] = 4 * L2 * L3;
    N[4] = L2 * (2 * L2 - 1);
    N[5] = 4 * L1 * L2;
    N[6] = N[7] = N[8] = 0.0;
    const double dx[6] = {4 * xi - 1, 4 * (1 - 2 * xi - eta), 4 * (xi + eta) - 3, -4 * eta, 0, 4 * eta};
    const double de[6] = {0, -4 * xi, 4 * (xi + eta) - 3, 4 * (1 - xi - 2 * eta), 4 * eta - 1, 4 * xi};
    for (int i = 0; i < t6_nodes; ++i) {
        dxi[i] = dx[i];
        deta[i] = de[i];
    }
}

} // namespace

void T6_Shape(int g, double N[9]) {
    double dxi[t6_nodes], deta[t6_nodes];
    t6_shape_at(gauss_t6[g].xi, gauss_t6[g].eta, N, dxi, deta);
}

void T6_GaussXY(int e, int g, double& r, double& z) {
    double N[9];
    T6_Shape(g, N);
    interpolate_position(e, t6_nodes, N, r, z);
}

void T6_Centre(int e, double& r, double& z) {
    double N[9], dxi[t6_nodes], deta[t6_nodes];
    t6_shape_at(1.0 / 3.0, 1.0 / 3.0, N, dxi, deta);
    interpolate_position(e, t6_nodes, N, r, z);
}

double T6_BMatrix(int e, int g) {
    double N[9], dxi[t6_nodes], deta[t6_nodes];
    t6_shape_at(gauss_t6[g].xi, gauss_t6[g].eta, N, dxi, deta);
    double r_g, z_g;
    interpolate_position(e, t6_nodes, N, r_g, z_g);
    return fill_b_matrix(e, t6_nodes, N, dxi, deta, r_g, &b_t6[0][0]);
}

namespace {
const kind_description t6_kind = {
    t6_nodes,   t6_points,  gauss_t6, &b_t6[0][0],
    T6_BMatrix, T6_GaussXY, T6_Shape, yield_flag_rule::beyond_tolerance,
};
}

void T6_Define(int e, const int* nodes) {
    register_element(e, kind_T6, nodes, t6_nodes, t6_points);
    element_store_geometry(e, t6_kind);
}

double T6_NodeVolume(int e, int k) {
    return element_shape_volume(e, k, t6_kind);
}
void T6_Stiffness(int e) {
    element_stiffness(e, t6_kind);
}
void T6_Stress(int e, int vp) {
    element_stress(e, vp, t6_kind);
}
void T6_Visco(int e) {
    element_visco(e, t6_points);
}
void T6_Fint(int e, int vp) {
    element_fint(e, vp, t6_kind);
}

} // namespace kestrin
