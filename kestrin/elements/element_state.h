// Registration of an element in the store, shared by every kind's Define role.
#pragma once

namespace kestrin {

// element_count += 1 (independently of e: the mesh reader passes e = 0, 1, ...
// in file order); stores the kind code and the n node numbers; resets the
// material and all nine Gauss-point slots (yield value -1.0); writes the
// isotropic initial stress (p0, p0, 0, p0), p0 = ConsStress, into the kind's
// own `points` slots only, so the extra slots of smaller kinds keep zero stress.
// An element index outside the table is ignored.
void register_element(int e, int type, const int* nodes, int n, int points);

} // namespace kestrin
