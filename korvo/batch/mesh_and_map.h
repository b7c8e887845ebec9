// The solver inputs of the specimen that --new-test writes for a test: its
// mesh and its material map.
#pragma once

#include <string>

namespace korvo {

// A real as the solver's inputs hold it ("%E" with a three-digit exponent).
std::string solver_real(double value, int precision);

// Pixels needed so that a length ends inside the picture (a point on its
// edge would fall outside): a multiple of 8 above length / 1 cm.
int pixels_covering(double length_mm);

// 8-bit palette Windows bitmap, grey palette, every pixel material set 1.
std::string material_bitmap(int width, int height);

// The specimen is one four-node element: nodes up the axis from the base,
// then the outer top corner (node 2) and the outer base corner (node 3),
// both monitored: the top corner gives the triaxial table its axial
// displacement, and the two give the outer surface whose volume change is
// the specimen's volumetric strain. With every axial displacement held or
// prescribed, the axial strain is the same everywhere, so a softening
// material cannot localise in one part of the specimen while another
// unloads: the specimen stays homogeneous and follows the material's own
// response. (An eight-node element leaves its midside nodes free axially,
// and after the peak the viscoplastic relaxation lets rounding start such a
// localisation.) Heights and radii in metres.
std::string specimen_mesh(double h_m, double r_m);

} // namespace korvo
