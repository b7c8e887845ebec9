// Integration rules of the element kinds, in the point order that every
// per-Gauss-point array and all Gauss-point output follow.
#pragma once

namespace kestrin {

struct gauss_point {
    double xi;  // first natural coordinate (L1 for triangles)
    double eta; // second natural coordinate (L2 for triangles)
    double w;   // weight
};

// 3 x 3 Gauss-Legendre rule (Q8, Q9), a = sqrt(0.6): the four corner points
// counter-clockwise from (-a, -a), the four mid-edge points in the same sense
// starting below the centre, then the centre. Weights are products of the
// one-dimensional weights 5/9 and 8/9 and sum to 4.
extern const gauss_point gauss_3x3[9];

// 2 x 2 Gauss-Legendre rule (Q4), a = sqrt(1/3), weights 1.
extern const gauss_point gauss_q4[4];

// Three mid-edge points of the reference triangle (T6), weights 1/6 summing
// to its area 1/2.
extern const gauss_point gauss_t6[3];

} // namespace kestrin
