// The specimen's outer surface and its volume change.
//
// A laboratory measures the volumetric strain of a triaxial specimen from its
// volume change, which depends on the whole outer surface, not on one point:
// a specimen that bulges at mid-height changes its volume more than its
// corners tell. The mesh's outline is the set of nodes on the outer radius
// r = R, ordered from the base to the top; between them the surface is taken
// as straight (the element edges of a four-node mesh are), so the specimen is
// a stack of frustums of cones, each of volume
//   V = pi h (r1^2 + r1 r2 + r2^2) / 3.
// The end faces stay flat under the platens, so they add no volume of their
// own: the outline's heights at the base and the top carry them.
//
// The solver works in small strains: its strains are the displacements'
// first derivatives and its equilibrium is taken on the initial shape. The
// volume change is taken in the same order, the first-order change of the
// frustums' volumes under the outline nodes' displacements (ur, uz):
//   dV = pi/3 [ (uz2 - uz1)(r1^2 + r1 r2 + r2^2)
//             + h (2 r1 ur1 + r2 ur1 + r1 ur2 + 2 r2 ur2) ],
// which is the surface integral of the displacement's outward component and
// so the volume integral of the material's own volumetric strain. For a
// uniform cylinder it is eps_a + 2 eps_r of the corner exactly; the volume
// of the displaced shape itself differs from it by products of strains
// (0.8 % at eps_a 10 %, eps_r -5 %), which a small-strain model does not
// carry anywhere else either.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korvo {

struct OutlineNode {
    int node = 0;   // node number in the mesh, from 0
    double r = 0.0; // initial radius [m]
    double z = 0.0; // initial height [m]
};

struct SpecimenOutline {
    bool read = false;              // the mesh's node list was read
    std::vector<OutlineNode> nodes; // on the outer radius, base to top
    std::vector<int> unmonitored;   // outline nodes that no monitor file follows
    std::string problem;            // why the mesh has no usable outline, "" otherwise
};

// Reads the node list of the mesh file and finds its outline: the nodes
// within a millionth of the largest radius, which must reach from the
// lowest node's height to the highest's. `monitored` lists the monitored
// nodes. False when the file cannot be opened or its node list read (the
// solver then refuses the mesh in its own words).
bool read_specimen_outline(const std::string& mesh_path, const std::vector<int>& monitored,
                           SpecimenOutline& outline);

// True when the outline has a base and a top and every node on it is
// monitored: the volume change can then be taken from the monitor files.
bool outline_is_monitored(const SpecimenOutline& outline);

// Volume [m^3] of the solid of revolution of the outline (radii and
// heights in m, base to top): the sum of its frustums.
double outline_volume(const std::vector<std::pair<double, double>>& radius_height);

// eps_v [%], compression positive: minus the first-order volume change
// under the displacements (ur, uz) [m] of the outline nodes, in the
// outline's order, over the initial volume.
double outline_volumetric_strain_percent(const SpecimenOutline& outline,
                                         const std::vector<std::pair<double, double>>& displacements);

// The note for a mesh whose volume change cannot be taken from its outline:
// names the mesh, what is missing and what to add to the monitored nodes of
// the solver input; the volumetric strain then comes from the first
// monitored node as a uniform cylinder's. "" when the outline serves.
std::string outline_note(const SpecimenOutline& outline, const std::string& mesh_path,
                         const std::string& input_path);

} // namespace korvo
