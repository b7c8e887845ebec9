// The calculation roles (Stiffness, Stress, Visco, Fint) and the nodal volume
// written once for every kind: each kind supplies its node count, Gauss rule,
// B buffer, BMatrix and GaussXY routines and its yield-flag rule. BMatrix and
// GaussXY run once per point when the element is defined; the roles read the
// stored point geometry.
#pragma once

#include "elements/element_integration.h"
#include "elements/gauss_rules.h"

namespace kestrin {

struct kind_description {
    int nodes;
    int points;
    const gauss_point* rule;
    const double* B; // the kind's B buffer, filled by bmatrix
    double (*bmatrix)(int e, int g);
    void (*gauss_xy)(int e, int g, double& r, double& z);
    void (*shape)(int g, double N[9]);
    yield_flag_rule flag_rule;
};

// Stores B, det J and the position of every Gauss point of element e in its
// record (the mesh-time part of the Define role); e outside the table is ignored.
void element_store_geometry(int e, const kind_description& k);
// Adds sum_g w_g det J_g r_g B^T Dep B into Km.
void element_stiffness(int e, const kind_description& k);
// Updates every point from du (vp = 0 Newton-Raphson, else viscoplastic).
void element_stress(int e, int vp, const kind_description& k);
// Viscoplastic strain and relaxation stress of the first `points` points.
void element_visco(int e, int points);
// Adds sum_g w_g det J_g r_g B^T s into f_int.
void element_fint(int e, int vp, const kind_description& k);
// Integral of N_k r dA (k from 1); 0 for k outside 1..nodes.
double element_shape_volume(int e, int k, const kind_description& kind);

} // namespace kestrin
