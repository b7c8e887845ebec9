// The element contract: every element kind provides the same roles, named
// kind + "_" + role (Q8_Stiffness, T3_Stress, ...). This header declares the
// routines of every kind and the kind-neutral helpers that the mesh reader
// and the element loops of the solution procedures (solve/element_loops) use.
//
// All routines work on the model store in place; e is an element index and
// g a Gauss-point index, both from 0.
#pragma once

namespace kestrin {

// ---- kind-neutral helpers ----------------------------------------------------
// Number of nodes / Gauss points of a kind code (3, 4, 6, 8, 9); 0 for an unknown code.
int kind_node_count(int type);
int kind_gauss_count(int type);
// True for the five supported kind codes.
bool kind_is_known(int type);

// Mesh-time roles, dispatched by kind code. element_define registers element e
// (element_count += 1, type, nodes, reset state, initial stress ConsStress).
void element_define(int e, int type, const int* nodes);
// Volume per radian belonging to local node k (1-based); T3 gives one value for all nodes.
double element_node_volume(int e, int k);
// Reference point for the bitmap material lookup (centroid / xi = eta = 0).
void element_centre(int e, double& r, double& z);
// Smallest Jacobian determinant over the element's Gauss points (mesh check:
// a node list in the wrong sense gives det J < 0 and silently negative
// volumes and stiffness). A non-finite determinant is reported as 0.
double element_min_det(int e);

// ---- strain-displacement buffers, one per kind ---------------------------------
// Filled by the kind's BMatrix for one point; valid until its next call.
// Row order (eps_r, eps_z, gam_rz, eps_t); column 2i is u_r, 2i + 1 u_z of local node i.
extern double b_q8[4][16];
extern double b_q4[4][8];
extern double b_q9[4][18];
extern double b_t3[4][6];
extern double b_t6[4][12];

// ---- Q8: eight-node quadrilateral, 3 x 3 Gauss rule --------------------------
void Q8_Shape(int g, double N[9]);
void Q8_GaussXY(int e, int g, double& r, double& z);
void Q8_Centre(int e, double& r, double& z);
void Q8_Define(int e, const int* nodes);
double Q8_BMatrix(int e, int g);
void Q8_Stiffness(int e);
void Q8_Stress(int e, int vp);
void Q8_Visco(int e);
void Q8_Fint(int e, int vp);
double Q8_NodeVolume(int e, int k);

// ---- Q4: four-node quadrilateral, 2 x 2 Gauss rule ---------------------------
void Q4_Shape(int g, double N[9]);
void Q4_GaussXY(int e, int g, double& r, double& z);
void Q4_Centre(int e, double& r, double& z);
void Q4_Define(int e, const int* nodes);
double Q4_BMatrix(int e, int g);
void Q4_Stiffness(int e);
void Q4_Stress(int e, int vp);
void Q4_Visco(int e);
void Q4_Fint(int e, int vp);
double Q4_NodeVolume(int e, int k);

// ---- Q9: nine-node Lagrange quadrilateral (viscoplastic step: Q8_Visco) -----
void Q9_Shape(int g, double N[9]);
void Q9_GaussXY(int e, int g, double& r, double& z);
void Q9_Centre(int e, double& r, double& z);
void Q9_Define(int e, const int* nodes);
double Q9_BMatrix(int e, int g);
void Q9_Stiffness(int e);
void Q9_Stress(int e, int vp);
void Q9_Fint(int e, int vp);
double Q9_NodeVolume(int e, int k);

// ---- T3: constant-strain triangle, one point at the centroid -----------------
void T3_GaussXY(int e, double& r, double& z);
void T3_Define(int e, const int* nodes);
double T3_BMatrix(int e);
void T3_Stiffness(int e);
void T3_Stress(int e, int vp);
void T3_Visco(int e);
void T3_Fint(int e, int vp);
double T3_NodeVolume(int e);

// ---- T6: six-node triangle, three mid-edge points ----------------------------
void T6_Shape(int g, double N[9]);
void T6_GaussXY(int e, int g, double& r, double& z);
void T6_Centre(int e, double& r, double& z);
void T6_Define(int e, const int* nodes);
double T6_BMatrix(int e, int g);
void T6_Stiffness(int e);
void T6_Stress(int e, int vp);
void T6_Visco(int e);
void T6_Fint(int e, int vp);
double T6_NodeVolume(int e, int k);

} // namespace kestrin
