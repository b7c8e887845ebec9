// Direct solution of the dense global system held in the model store.
//
// The specimen mesh has at most a few dozen unknowns, so the global matrix is
// kept full and solved by elimination with partial pivoting. Both solvers
// return 0 on success and 1 as soon as the best pivot of a column is smaller
// in magnitude than singular_pivot (the matrix is then partly reduced and
// must be re-formed by the caller).
#pragma once

namespace kestrin {

constexpr double singular_pivot = 1.0e-15;

// Multiplies every row i < dof_count of Km, and f_act[i] with it, by the power
// of two that brings the row's absolute sum into [0.5, 1). Rows already in
// [0.5, 1.0] and rows of zero sum (nothing to scale; the elimination reports
// them singular) are left alone. Exact: changes the pivot choice only.
void scale_rows();

// Solves Km * du = f_act. Consumes Km (upper triangle with reciprocal pivots
// on the diagonal) and f_act.
int GAUSS();

// Replaces Km by its inverse (Gauss-Jordan in place).
int KmINVERSE();

// du := Km * f_act, for Km holding the inverse.
void multiply_inverse();

// Euclidean norm of the first n entries; 0 for n < 1.
double vector_norm(const double* v, int n);

} // namespace kestrin
