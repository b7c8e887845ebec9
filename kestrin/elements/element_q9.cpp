// Nine-node Lagrange quadrilateral with the 3 x 3 Gauss rule. Its
// viscoplastic step is Q8_Visco: both kinds have the same nine points and
// that step reads only Gauss-point state and the material.
//
// Node order in natural coordinates: as the eight-node element, then the
// centre node 8 (0, 0).
#include "elements/element_geometry.h"
#include "elements/element_kinds.h"
#include "elements/element_roles.h"
#include "elements/element_state.h"
#include "elements/gauss_rules.h"
#include "model/model_store.h"

namespace kestrin {

double b_q9[4][18];

namespace {

constexpr int q9_nodes = 9;
constexpr int q9_points = 9;
constexpr double node_xi[q9_nodes] = {-1, -1, -1, 0, 1, 1, 1, 0, 0};
constexpr double node_eta[q9_nodes] = {-1, 0, 1, 1, 1, 0, -1, -1, 0};

// One-dimensional quadratic Lagrange polynomial of the node at t_i (-1, 0, +1) and its derivative.
double lagrange(double t, double t_i) {
    if (t_i < 0) return t * (t - 1) / 2;
    if (t_i > 0) return t * (t + 1) / 2;
    return 1 - t * t;
}
double lagrange_slope(double t, double t_i) {
    if (t_i < 0) return t - 0.5;
    if (t_i > 0) return t + 0.5;
    return -2 * t;
}

void q9_shape_at(double xi, double eta, double N[9], double dxi[9], double deta[9]) {
    for (int i = 0; i < q9_nodes; ++i) {
        const double lx = lagrange(xi, node_xi[i]), ly = lagrange(eta, node_eta[i]);
        N[i] = lx * ly;
        dxi[i] = lagrange_slope(xi, node_xi[i]) * ly;
        deta[i] = lx * lagrange_slope(eta, node_eta[i]);
    }
}

} // namespace

void Q9_Shape(int g, double N[9]) {
    double dxi[q9_nodes], deta[q9_nodes];
    q9_shape_at(gauss_3x3[g].xi, gauss_3x3[g].eta, N, dxi, deta);
}

void Q9_GaussXY(int e, int g, double& r, double& z) {
    double N[9];
    Q9_Shape(g, N);
    interpolate_position(e, q9_nodes, N, r, z);
}

void Q9_Centre(int e, double& r, double& z) {
    const double* xy = model.node_xy[model.elements[e].nodes[8]];
    r = xy[0];
    z = xy[1];
}

double Q9_BMatrix(int e, int g) {
    double N[9], dxi[q9_nodes], deta[q9_nodes];
    q9_shape_at(gauss_3x3[g].xi, gauss_3x3[g].eta, N, dxi, deta);
    double r_g, z_g;
    interpolate_position(e, q9_nodes, N, r_g, z_g);
    return fill_b_matrix(e, q9_nodes, N, dxi, deta, r_g, &b_q9[0][0]);
}

namespace {
const kind_description q9_kind = {
    q9_nodes,   q9_points,  gauss_3x3, &b_q9[0][0],
    Q9_BMatrix, Q9_GaussXY, Q9_Shape,  yield_flag_rule::beyond_tolerance,
};
}

void Q9_Define(int e, const int* nodes) {
    register_element(e, kind_Q9, nodes, q9_nodes, q9_points);
    element_store_geometry(e, q9_kind);
}

double Q9_NodeVolume(int e, int k) {
    return element_shape_volume(e, k, q9_kind);
}
void Q9_Stiffness(int e) {
    element_stiffness(e, q9_kind);
}
void Q9_Stress(int e, int vp) {
    element_stress(e, vp, q9_kind);
}
void Q9_Fint(int e, int vp) {
    element_fint(e, vp, q9_kind);
}

} // namespace kestrin
