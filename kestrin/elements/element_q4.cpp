// Four-node bilinear quadrilateral with the 2 x 2 Gauss rule.
//
// Node order in natural coordinates: 0 (-1,-1)  1 (-1,+1)  2 (+1,+1)  3 (+1,-1).
// Its yield flag is set for F >= 0, without the CritLimit tolerance of the
// other kinds.
#include "elements/element_geometry.h"
#include "elements/element_kinds.h"
#include "elements/element_roles.h"
#include "elements/element_state.h"
#include "elements/gauss_rules.h"
#include "model/model_store.h"

namespace kestrin {

// Scratch buffer that Q4_BMatrix overwrites for one point at a time; element_store_geometry copies
// it out before asking for the next point.
double b_q4[4][8];

namespace {

constexpr int q4_nodes = 4;
constexpr int q4_points = 4;
constexpr double node_xi[q4_nodes] = {-1, -1, 1, 1};
constexpr double node_eta[q4_nodes] = {-1, 1, 1, -1};

// The factor (1 + xi xi_i) is 2 on node i's own side and 0 on the opposite one, so N_i is 1 at its
// node and 0 at the other three. At xi = eta = 0.5, node 2 gets 1.5 x 1.5 / 4 = 0.5625 and node 0
// gets 0.5 x 0.5 / 4 = 0.0625.
void q4_shape_at(double xi, double eta, double N[9], double dxi[4], double deta[4]) {
    // Slots 4 to 8 have no node in this kind; they are cleared so that the shared nine-value array
    // is fully defined.
    for (int i = 0; i < 9; ++i) N[i] = 0.0;
    for (int i = 0; i < q4_nodes; ++i) {
        N[i] = (1 + xi * node_xi[i]) * (1 + eta * node_eta[i]) / 4;
        dxi[i] = node_xi[i] * (1 + eta * node_eta[i]) / 4;
        deta[i] = node_eta[i] * (1 + xi * node_xi[i]) / 4;
    }
}

} // namespace

void Q4_Shape(int g, double N[9]) {
    double dxi[q4_nodes], deta[q4_nodes];
    q4_shape_at(gauss_q4[g].xi, gauss_q4[g].eta, N, dxi, deta);
}

void Q4_GaussXY(int e, int g, double& r, double& z) {
    double N[9];
    Q4_Shape(g, N);
    interpolate_position(e, q4_nodes, N, r, z);
}

// At xi = eta = 0 both factors are 1, so each corner weighs 1/4.
void Q4_Centre(int e, double& r, double& z) {
    const double N[q4_nodes] = {0.25, 0.25, 0.25, 0.25};
    interpolate_position(e, q4_nodes, N, r, z);
}

double Q4_BMatrix(int e, int g) {
    double N[9], dxi[q4_nodes], deta[q4_nodes];
    q4_shape_at(gauss_q4[g].xi, gauss_q4[g].eta, N, dxi, deta);
    double r_g, z_g;
    // The radius is needed first, because the hoop strain is u_r / r.
    interpolate_position(e, q4_nodes, N, r_g, z_g);
    return fill_b_matrix(e, q4_nodes, N, dxi, deta, r_g, &b_q4[0][0]);
}

namespace {
const kind_description q4_kind = {
    q4_nodes,   q4_points,  gauss_q4, &b_q4[0][0],
    Q4_BMatrix, Q4_GaussXY, Q4_Shape, yield_flag_rule::non_negative,
};
}

// Registration comes first: the geometry is built from the node numbers it writes into the record.
void Q4_Define(int e, const int* nodes) {
    register_element(e, kind_Q4, nodes, q4_nodes, q4_points);
    element_store_geometry(e, q4_kind);
}

double Q4_NodeVolume(int e, int k) {
    return element_shape_volume(e, k, q4_kind);
}
void Q4_Stiffness(int e) {
    element_stiffness(e, q4_kind);
}
void Q4_Stress(int e, int vp) {
    element_stress(e, vp, q4_kind);
}
void Q4_Visco(int e) {
    element_visco(e, q4_points);
}
void Q4_Fint(int e, int vp) {
    element_fint(e, vp, q4_kind);
}

} // namespace kestrin
