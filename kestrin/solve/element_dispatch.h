// Loops over the element table that run the routine of each element's kind.
// The eight-node quadrilateral is the kind the mesh reader accepts
// (kind_is_known); elements of any other code are skipped.
#pragma once

namespace kestrin {

// Km := sum of the element stiffness matrices.
void assemble_stiffness();

// Stress update of every element from du; viscoplastic = 0 for Newton-Raphson
// (du is an iterative correction), 1 for the viscoplastic procedure (du is
// the whole displacement increment of the step).
void update_stresses(int viscoplastic);

// Viscoplastic strain update of every element (Gauss-point state only).
void update_viscoplastic();

// f_int := nodal forces of the element stresses (viscoplastic = 0) or of the
// relaxation stresses (viscoplastic = 1). Returns the norm of f_int.
double assemble_internal_forces(int viscoplastic);

} // namespace kestrin
