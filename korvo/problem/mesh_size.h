// The size of the specimen that the solver's mesh models. The mesh file
// (".MSH.INP") starts with the node count and the nodes' coordinates
// (radial x, axial y, in metres); the specimen spans them, its axis at x = 0.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korvo {

struct MeshSize {
    double height_mm = 0.0; // largest minus smallest y
    double radius_mm = 0.0; // largest x, the distance from the axis
};

// False when the file cannot be opened or its node list read; the solver
// then refuses the mesh in its own words.
bool read_mesh_size(const std::string& path, MeshSize& size);

// The nodes' (r, z) [m] in the order of the node list, node 0 first; false
// as read_mesh_size.
bool read_mesh_nodes(const std::string& path, std::vector<std::pair<double, double>>& nodes);

// "" when the mesh and the measured specimen (h, r in mm) agree within the
// relative tolerance, otherwise the sentence that gives both sizes.
std::string specimen_size_mismatch(const MeshSize& mesh, double h, double r, double tolerance,
                                   const std::string& mesh_path, const std::string& exp_path);

} // namespace korvo
