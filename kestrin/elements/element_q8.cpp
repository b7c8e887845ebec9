// Eight-node serendipity quadrilateral with the 3 x 3 Gauss rule.
//
// Node order in natural coordinates (corner, mid-edge, corner, ... starting
// along the side xi = -1):
//   0 (-1,-1)  1 (-1,0)  2 (-1,+1)  3 (0,+1)  4 (+1,+1)  5 (+1,0)  6 (+1,-1)  7 (0,-1)
#include "elements/element_geometry.h"
#include "elements/element_kinds.h"
#include "elements/element_roles.h"
#include "elements/element_state.h"
#include "elements/gauss_rules.h"
#include "model/model_store.h"

namespace kestrin {

double b_q8[4][16];

namespace {

constexpr int q8_nodes = 8;
constexpr int q8_points = 9;
constexpr double node_xi[q8_nodes] = {-1, -1, -1, 0, 1, 1, 1, 0};
constexpr double node_eta[q8_nodes] = {-1, 0, 1, 1, 1, 0, -1, -1};

// Serendipity shape functions and their exact natural derivatives at (xi, eta).
void q8_shape_at(double xi, double eta, double N[9], double dxi[8], double deta[8]) {
    for (int i = 0; i < q8_nodes; ++i) {
        const double xi_i = node_xi[i];
        const double eta_i = node_eta[i];
        // The node coordinates are exact literals, so comparing with 0.0 separates corners from
        // mid-edge nodes. The third factor makes a corner function vanish at the adjacent mid-edge
        // nodes: for node 0 at (-1, 0) it is 1 + 0 - 1 = 0, while at node 0 itself the product is
        // 2 x 2 x 1 / 4 = 1.
        if (xi_i != 0.0 && eta_i != 0.0) {
            N[i] = (1 + xi * xi_i) * (1 + eta * eta_i) * (xi * xi_i + eta * eta_i - 1) / 4;
            dxi[i] = xi_i * (1 + eta * eta_i) * (2 * xi * xi_i + eta * eta_i) / 4;
            deta[i] = eta_i * (1 + xi * xi_i) * (xi * xi_i + 2 * eta * eta_i) / 4;
        } else if (xi_i == 0.0) {
            // Mid-edge node on a side eta = -1 or +1: quadratic along xi, so it is zero at both
            // corners of its side, and linear in eta down to zero on the opposite side.
            N[i] = (1 - xi * xi) * (1 + eta * eta_i) / 2;
            dxi[i] = -xi * (1 + eta * eta_i);
            deta[i] = eta_i * (1 - xi * xi) / 2;
        } else {
            // The same form with xi and eta exchanged, for nodes 1 and 5.
            N[i] = (1 + xi * xi_i) * (1 - eta * eta) / 2;
            dxi[i] = xi_i * (1 - eta * eta) / 2;
            deta[i] = -eta * (1 + xi * xi_i);
        }
    }
    // The loop fills eight values; the ninth is cleared because callers hold an N[9].
    N[8] = 0.0;
}

} // namespace

void Q8_Shape(int g, double N[9]) {
    double dxi[q8_nodes], deta[q8_nodes];
    q8_shape_at(gauss_3x3[g].xi, gauss_3x3[g].eta, N, dxi, deta);
}

void Q8_GaussXY(int e, int g, double& r, double& z) {
    double N[9];
    Q8_Shape(g, N);
    interpolate_position(e, q8_nodes, N, r, z);
}

// The centre is not the plain mean of the nodes: at (0, 0) each corner weighs -1/4 and each
// mid-edge node +1/2, which sums to 4 x (-1/4) + 4 x 1/2 = 1.
void Q8_Centre(int e, double& r, double& z) {
    double N[9], dxi[q8_nodes], deta[q8_nodes];
    q8_shape_at(0.0, 0.0, N, dxi, deta);
    interpolate_position(e, q8_nodes, N, r, z);
}

double Q8_BMatrix(int e, int g) {
    double N[9], dxi[q8_nodes], deta[q8_nodes];
    q8_shape_at(gauss_3x3[g].xi, gauss_3x3[g].eta, N, dxi, deta);
    double r_g, z_g;
    interpolate_position(e, q8_nodes, N, r_g, z_g);
    return fill_b_matrix(e, q8_nodes, N, dxi, deta, r_g, &b_q8[0][0]);
}

const kind_description q8_kind = {
    q8_nodes,   q8_points,  gauss_3x3, &b_q8[0][0],
    Q8_BMatrix, Q8_GaussXY, Q8_Shape,  yield_flag_rule::beyond_tolerance,
};

// The node numbers must be in the record before the geometry that depends on them is computed.
void Q8_Define(int e, const int* nodes) {
    register_element(e, kind_Q8, nodes, q8_nodes, q8_points);
    element_store_geometry(e, q8_kind);
}

double Q8_NodeVolume(int e, int k) {
    return element_shape_volume(e, k, q8_kind);
}
// Reads the point geometry stored by Q8_Define, which must have run for e.
void Q8_Stiffness(int e) {
    element_stiffness(e, q8_kind);
}
void Q8_Stress(int e, int vp) {
    element_stress(e, vp, q8_kind);
}
void Q8_Visco(int e) {
    element_visco(e, q8_points);
}
void Q8_Fint(int e, int vp) {
    element_fint(e, vp, q8_kind);
}

} // namespace kestrin
