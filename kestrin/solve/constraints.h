// Supports and prescribed displacements in the global equations.
//
// A constraint record names a node and one value per component; a value of
// magnitude below free_component (20.0) holds that component at the value (a
// prescribed displacement per load step, 0.0 for a fixed support), a larger
// one leaves it free. Records are handled in table order, the radial
// component before the axial one.
#pragma once

namespace kestrin {

// Which displacement a constrained component receives in a solve: the
// prescribed value (the first solve of a load step) or none (the later
// corrections of the same step, so that the support moves by its value once
// per step and not once per iteration).
enum class constraint_values { prescribed, zero_correction };

// True when a constraint component value holds its degree of freedom.
bool is_constrained(double value);

// Column elimination of every constrained degree of freedom d with value v:
// f_act[d] := 0; f_act[i] -= v * Km[i][d] and Km[i][d] := 0 for every row;
// Km[d][d] := -1. Row d stays, so slot d of the solution receives the
// reaction the support exerts (never used: impose_constraints overwrites it).
void apply_constraints(constraint_values which = constraint_values::prescribed);

// f_act := v with constrained entries 0; constrained entries of du := their
// prescribed value (or 0 for a zero correction).
void impose_constraints(const double* v, constraint_values which = constraint_values::prescribed);

// f_act += f_int on the free degrees of freedom; f_int is unchanged.
void add_free_forces();

} // namespace kestrin
