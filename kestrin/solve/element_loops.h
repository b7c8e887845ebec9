// Loops over the element table that run the routine of each element's kind.
#pragma once

namespace kestrin {

// The routines through which the solution procedures reach one element kind.
struct kind_routines {
    void (*stiffness)(int e);               // adds the element matrix into Km
    void (*stress)(int e, int vp);          // updates the Gauss-point state from du
    void (*visco)(int e);                   // viscoplastic strain update
    void (*internal_forces)(int e, int vp); // adds nodal forces into f_int
};

// Routines of a kind code; nullptr for a kind that takes no part in the
// calculation (its elements are skipped by every loop below).
const kind_routines* routines_of_kind(int type);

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
