// The mesh file (".MSH.INP"): nodes, elements with their kind and
// connectivity, and constrained nodes. While each element is defined its
// material is built from the bitmap map and its self weight is added to the
// nodal forces.
#pragma once

namespace kestrin {

// Status codes of read_mesh; the driver prints a line for each.
enum mesh_status : int {
    msh_ok = 0,
    msh_cannot_open = 1,
    msh_too_many_nodes = 2,
    msh_too_many_elements = 3,
    msh_too_many_constraints = 4,
    msh_unknown_element_type = 5,
    msh_node_outside_mesh = 6, // element or constraint line names a node not in the node list
    msh_bad_reduction = 7,     // RedFactor not above 0
    msh_inverted_element = 8,  // det J <= 0 at a Gauss point: node order reversed or element distorted
    msh_monitor_outside = 9,   // a monitored node of the main input is not in the mesh
    msh_unreadable = 10,       // a count or value missing or not a number
    msh_material_outside = 11, // the bitmap names a material set beyond 0..49, or one the main input
                               // does not define, under a node or centre
};

int read_mesh(const char* file_name);

// After the materials have changed (a server's next candidate): the
// elements' materials and the nodal self weight built again as read_mesh
// builds them, f_act holding the self weight alone. False, with the reason
// in read_problem() naming file_name, when a point falls on an undefined set.
bool rebuild_element_materials(const char* file_name);

// The driver's line for a status (e.g. "Too many nodes!"); empty for msh_ok.
const char* mesh_status_line(int status);

} // namespace kestrin
