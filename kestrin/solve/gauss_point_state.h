// Bookkeeping of the Gauss-point state over a load step: counting yielded
// points and starting and committing the increments of a step.
#pragma once

namespace kestrin {

struct point_counts {
    int plastic;  // P: points flagged plastic by the last stress update
    int violated; // V: points whose yield value exceeds CritLimit
    // points that the step's own viscoplastic flow carried inside their
    // surface by more than CritLimit while the pseudo-time step can take it back
    int overshot;
    // points whose stiffness follows the stress and whose stress still falls
    // short of the step's stiffness matrix by a changing amount
    int unbalanced;
};

// Number of Gauss points in use by an element of the given kind code; 0 for an
// unknown code (such an element takes no part in the calculation).
int gauss_points_of_kind(int type);

// Counts the points of the last stress update; overshot only while the
// viscoplastic procedure takes measured steps (model.vp_midpoint_flow) and Dt > 0.
point_counts count_points();

// Zeroes the stress, strain and viscoplastic increments of every Gauss-point
// slot and keeps its hardening parameter as the step's starting value.
void begin_increment();

// The step begun again: every Gauss point back to its committed state and
// the hardening parameter of the step's start, as begin_increment leaves it.
void restart_increment();

// Adds the step's stress and strain increments to the totals and zeroes the
// increments. Hardening, yield value, plastic flag and pore pressure are kept
// current by the stress routines themselves.
void commit_increment();

} // namespace kestrin
