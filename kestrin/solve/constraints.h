// Supports and prescribed displacements in the global equations.
//
// A constraint record names a node and one value per component; a value of
// magnitude below free_component (20.0) holds that component at the value (a
// prescribed displacement per load step, 0.0 for a fixed support), a larger
// one leaves it free. Records are handled in table order, the radial
// component before the axial one.
#pragma once

namespace kestrin {

// A solve applies a share of the prescribed values: 1 in the first solve of
// a step at the step size of the input, the step's fraction of that size
// after the step was made smaller (so that the support still moves in
// proportion to the load factor), and 0 in the later corrections of a step
// (the support already sits where the step puts it).

// True when a constraint component value holds its degree of freedom.
bool is_constrained(double value);

// Column elimination of every constrained degree of freedom d with value
// v = share x prescribed value: f_act[d] := 0; f_act[i] -= v * Km[i][d] and
// Km[i][d] := 0 for every row;
// Km[d][d] := -1. Row d stays, so slot d of the solution receives the
// reaction the support exerts (never used: impose_constraints overwrites it).
void apply_constraints(double share = 1.0);

// f_act := v with constrained entries 0; constrained entries of du := share x
// their prescribed value.
void impose_constraints(const double* v, double share = 1.0);

// v[d] := 0 for every constrained degree of freedom d.
void zero_constrained(double* v);

// f_act += f_int on the free degrees of freedom; f_int is unchanged.
void add_free_forces();

} // namespace kestrin
