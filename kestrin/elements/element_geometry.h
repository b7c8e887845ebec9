// Isoparametric geometry shared by the element kinds: interpolation of the
// Gauss-point position and the strain-displacement matrix of an
// axisymmetric element from the natural derivatives of its shape functions.
#pragma once

namespace kestrin {

// Position (r, z) interpolated with the n shape values N over element e's nodes.
void interpolate_position(int e, int n, const double* N, double& r, double& z);

// Fills the 4 x 2n matrix B (row-major, row stride 2n, cleared first) of
// element e at a point with shape values N, natural derivatives dN_dxi and
// dN_deta and radius r_g:
//   row 0 (eps_r)   dN/dr at u_r
//   row 1 (eps_z)   dN/dz at u_z
//   row 2 (gam_rz)  dN/dz at u_r, dN/dr at u_z
//   row 3 (eps_t)   N / r_g at u_r (hoop strain u_r / r); dN/dr at r_g = 0
// Returns det J with its sign (positive for a clockwise node list with r to
// the right and z upward).
double fill_b_matrix(int e, int n, const double* N, const double* dN_dxi, const double* dN_deta, double r_g,
                     double* B);

} // namespace kestrin
