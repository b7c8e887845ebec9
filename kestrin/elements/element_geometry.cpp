#include "elements/element_geometry.h"

#include "model/model_store.h"

namespace kestrin {

void interpolate_position(int e, int n, const double* N, double& r, double& z) {
    const element_record& el = model.elements[e];
    r = 0.0;
    z = 0.0;
    for (int i = 0; i < n; ++i) {
        const double* xy = model.node_xy[el.nodes[i]];
        r += N[i] * xy[0];
        z += N[i] * xy[1];
    }
}

double fill_b_matrix(int e, int n, const double* N, const double* dN_dxi, const double* dN_deta, double r_g,
                     double* B) {
    const element_record& el = model.elements[e];
    const int cols = 2 * n;
    for (int k = 0; k < 4 * cols; ++k) B[k] = 0.0;

    double J11 = 0.0, J12 = 0.0, J21 = 0.0, J22 = 0.0;
    for (int i = 0; i < n; ++i) {
        const double* xy = model.node_xy[el.nodes[i]];
        J11 += dN_dxi[i] * xy[0];
        J12 += dN_dxi[i] * xy[1];
        J21 += dN_deta[i] * xy[0];
        J22 += dN_deta[i] * xy[1];
    }
    const double det = J11 * J22 - J21 * J12;

    double* row_r = B;
    double* row_z = B + cols;
    double* row_rz = B + 2 * cols;
    double* row_t = B + 3 * cols;
    for (int i = 0; i < n; ++i) {
        const double dN_dr = (J22 * dN_dxi[i] - J12 * dN_deta[i]) / det;
        const double dN_dz = (-J21 * dN_dxi[i] + J11 * dN_deta[i]) / det;
        row_r[2 * i] = dN_dr;
        row_z[2 * i + 1] = dN_dz;
        row_rz[2 * i] = dN_dz;
        row_rz[2 * i + 1] = dN_dr;
        // On the axis (a mid-edge point of a six-node triangle with an edge
        // there) u_r / r takes its limit du_r/dr, u_r being zero on the axis;
        // the point carries no weight in the integrals (measure r dA) but its
        // stress stays finite.
        row_t[2 * i] = r_g != 0.0 ? N[i] / r_g : dN_dr;
    }
    return det;
}

} // namespace kestrin
