/*
 * Fills the model store from a mesh text file: nodes, then elements with their materials and self
 * weight, then constraints, and last a check of the monitored nodes. Nodes come first because
 * element and constraint entries are tested against the stored node count. The main input must
 * already be read, since material sets, run settings and monitored nodes are taken from the store.
 * A failing step records its reason with set_read_problem and returns a status that ends the
 * reading; what was stored before it stays. Element materials and weights can also be rebuilt from
 * the stored mesh without the file.
 */
#include "io/mesh_file.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "elements/element_kinds.h"
#include "io/bitmap_map.h"
#include "io/console_problems.h"
#include "material/state_law.h"
#include "model/model_store.h"
#include "text_scanner.h"

namespace kestrin {

namespace {

// A positive magnitude; the downward sign is applied where the nodal force is formed.
constexpr double gravity = 9.81;

// Unlike the reader of the main input, this one keeps no failure state: each read returns false on
// failure, and the caller has to stop there, or a later failure would replace the recorded reason.
struct mesh_reader {
    textio::TextScanner& in;
    const char* file_name;

    bool integer(int& out, const char* what) {
        long long v = 0;
        if (in.read_integer(v) != textio::Scan::ok) return fail(what);
        // Clamping keeps an oversized number oversized: 5000000000 becomes INT_MAX and fails the
        // caller's range check, where a plain narrowing could wrap to a small number that looks
        // valid.
        out = v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
        return true;
    }
    bool real(double& out, const char* what) {
        if (in.read_double(out) != textio::Scan::ok) return fail(what);
        return true;
    }
    bool fail(const char* what) {
        set_read_problem("%s: line %d: %s expected but %s found.", file_name, in.line(), what,
                         in.at_end() ? "end of file" : "other text");
        return false;
    }
};

// Nodes carry no number in the file: the position in the list, from 0, is the number by which
// elements and constraints name them. A count of 0 or below reads no node and still returns
// msh_ok.
int read_nodes(mesh_reader& r) {
    int count = 0;
    if (!r.integer(count, "number of nodes")) return msh_unreadable;
    if (count > max_nodes) {
        set_read_problem("%s: %d nodes, at most %d.", r.file_name, count, max_nodes);
        return msh_too_many_nodes;
    }
    for (int i = 0; i < count; ++i) {
        double rr = 0.0, zz = 0.0;
        if (!r.real(rr, "node coordinate r") || !r.real(zz, "node coordinate z")) return msh_unreadable;
        if (!std::isfinite(rr) || !std::isfinite(zz)) {
            set_read_problem("%s: line %d: node %d has a coordinate that is not a finite number.",
                             r.file_name, r.in.line(), i);
            return msh_unreadable;
        }
        add_node(i, rr, zz);
    }
    return msh_ok;
}

// Material set under a point, or -1 (with the reason recorded) when the
// bitmap's pixel value names no set of the table, or a set that the main
// input does not define: its all-zero record would give the specimen there
// no weight, stiffness or strength (a bitmap smaller than the mesh puts the
// outer nodes on set 0 so).
int material_set_at(const char* file_name, int e, const char* where, double r, double z) {
    // The upper bound is tested first because the set then indexes material_defined. Messages
    // number elements from 1 but nodes and sets from 0.
    const int set = bitmap_material_at(r, z);
    if (set >= max_material_sets) {
        set_read_problem(
            "%s: element %d: the bitmap gives material set %d under %s (%g, %g); sets are 0..%d.", file_name,
            e + 1, set, where, r, z, max_material_sets - 1);
        return -1;
    }
    if (!model.material_defined[set]) {
        set_read_problem("%s: element %d: %s (%g, %g) falls on material set %d, which the main input does "
                         "not define.",
                         file_name, e + 1, where, r, z, set);
        return -1;
    }
    return set;
}

// Material of element e: the weighted average of the sets under its nodes
// (weights: the nodal volumes) or the set under its centre; then the strength
// reduction: tan(phi) and tan(psi) divided by F, cohesions divided by F.
bool build_element_material(const char* file_name, int e, const int* material_of_node, const double* volume,
                            int n) {
    // Zeroed because the averaging branch adds into it. Both branches start at mat_E, so fields
    // ahead of it stay zero here; the self weight takes its density from the sets' own records.
    material_record work{};
    if (model.settings.MatIdent == 1) {
        double sum = 0.0;
        for (int k = 0; k < n; ++k) sum += volume[k];
        // Dividing by the sum makes the weights add up to 1. With two nodes of volumes 1 and 3 and
        // moduli 1000 and 2000, t is 0.25 and the element gets 250 + 1500 = 1750.
        const double t = 1.0 / sum;
        for (int k = 0; k < n; ++k) {
            const material_record& m = model.materials[material_of_node[k]];
            for (int field = mat_E; field < material_field_count; ++field)
                work[field] += (t * volume[k]) * m[field];
        }
    } else {
        double rc = 0.0, zc = 0.0;
        element_centre(e, rc, zc);
        const int set = material_set_at(file_name, e, "its centre", rc, zc);
        if (set < 0) return false;
        const material_record& m = model.materials[set];
        for (int field = mat_E; field < material_field_count; ++field) work[field] = m[field];
    }

    // The peak strengths of the state at the start of shearing, the
    // consolidation stress, before the strength reduction.
    if (has_state_law(work)) {
        // Compression is negative in ConsStress, so -100 gives p0 = 100. The negated test below
        // also turns away a value that is not a number.
        const double p0 = -model.settings.ConsStress;
        if (!(p0 > 0.0)) {
            set_read_problem("%s: element %d: the state law of its material needs a compressive "
                             "consolidation stress, but ConsStress is %g.",
                             file_name, e + 1, model.settings.ConsStress);
            return false;
        }
        apply_state_law(work, p0);
    }

    const double F = model.settings.RedFactor;
    for (int field : {mat_phi0, mat_phip, mat_phir, mat_psir}) {
        // The tangent is reduced, not the angle: 30 degrees with F = 1.5 gives 0.577 / 1.5 =
        // 0.385, so about 21.05 degrees is stored. With 1.0 as second argument atan2 acts as a
        // plain arctangent.
        work[field] = rad_to_deg(std::atan2(std::tan(deg_to_rad(work[field])) / F, 1.0));
    }
    for (int field : {mat_c0, mat_cp, mat_cr}) work[field] *= 1.0 / F;
    // Stored only after every step has succeeded, so a rejected element keeps the record it had.
    model.elements[e].mat = work;
    return true;
}

// Self weight from the material under each node, whatever MatIdent says,
// added to the nodal forces; then the element's material.
bool add_element_material(const char* file_name, int e) {
    const element_record& el = model.elements[e];
    const int n = kind_node_count(el.type);
    int material_of_node[max_element_nodes];
    double volume[max_element_nodes];
    for (int k = 0; k < n; ++k) {
        const int node = el.nodes[k];
        material_of_node[k] =
            material_set_at(file_name, e, "a node", model.node_xy[node][0], model.node_xy[node][1]);
        // This test has to come before the force below, which uses the set as an index.
        if (material_of_node[k] < 0) return false;
        // The local node number passed here counts from 1, hence k + 1.
        volume[k] = element_node_volume(e, k + 1);
        // The minus sign makes the force act downward along z: a nodal volume of 0.5 with density
        // 2 adds -9.81. An element rejected at a later node has already added the weights of its
        // earlier ones.
        add_nodal_force(node, 0.0, volume[k] * model.materials[material_of_node[k]][mat_rho] * -gravity);
    }
    return build_element_material(file_name, e, material_of_node, volume, n);
}

int read_element(mesh_reader& r, int e) {
    // Taken before any read, because the node numbers may run over further lines and move the
    // scanner's line on.
    const int line = r.in.line();
    int type = 0;
    if (!r.integer(type, "element type code")) return msh_unreadable;
    if (!kind_is_known(type)) {
        set_read_problem("%s: line %d: element %d has type code %d; known codes are 3, 4, 6, 8 and 9.",
                         r.file_name, line, e + 1, type);
        return msh_unknown_element_type;
    }
    const int n = kind_node_count(type);
    int nodes[max_element_nodes] = {};
    for (int k = 0; k < n; ++k) {
        if (!r.integer(nodes[k], "element node number")) return msh_unreadable;
        if (nodes[k] < 0 || nodes[k] >= model.node_count) {
            set_read_problem("%s: line %d: element %d names node %d; the mesh has nodes 0..%d.", r.file_name,
                             r.in.line(), e + 1, nodes[k], model.node_count - 1);
            return msh_node_outside_mesh;
        }
    }
    // The element must be stored before the calls below, which receive only its index and work
    // from the stored record.
    element_define(e, type, nodes);
    // Nodes listed anti-clockwise (r to the right, z upward) or a distorted
    // element give det J <= 0, and every integral over the element would
    // silently change sign.
    const double min_det = element_min_det(e);
    // Written as a negation so that a determinant that is not a number is rejected too.
    if (!(min_det > 0.0)) {
        set_read_problem("%s: line %d: element %d has det J = %g at a Gauss point; list its nodes clockwise.",
                         r.file_name, line, e + 1, min_det);
        return msh_inverted_element;
    }

    // This status also covers a state law without a compressive consolidation stress; the recorded
    // reason tells the cases apart.
    if (!add_element_material(r.file_name, e)) return msh_material_outside;
    model.gauss_point_count += kind_gauss_count(type);
    return msh_ok;
}

int read_elements(mesh_reader& r) {
    // Reset here because read_element adds each accepted element's Gauss points to the total.
    model.gauss_point_count = 0;
    int count = 0;
    if (!r.integer(count, "number of elements")) return msh_unreadable;
    if (count > max_elements) {
        set_read_problem("%s: %d elements, at most %d.", r.file_name, count, max_elements);
        return msh_too_many_elements;
    }
    for (int e = 0; e < count; ++e) {
        const int status = read_element(r, e);
        if (status != msh_ok) return status;
    }
    return msh_ok;
}

// Each entry is a node number followed by its r and z values. All three are read before any is
// judged, and the node must exist in the mesh before the constraint is stored.
int read_constraints(mesh_reader& r) {
    int count = 0;
    if (!r.integer(count, "number of constrained nodes")) return msh_unreadable;
    if (count > max_constraints) {
        set_read_problem("%s: %d constrained nodes, at most %d.", r.file_name, count, max_constraints);
        return msh_too_many_constraints;
    }
    for (int i = 0; i < count; ++i) {
        int node = 0;
        double vr = 0.0, vz = 0.0;
        if (!r.integer(node, "constrained node number") || !r.real(vr, "constraint value r") ||
            !r.real(vz, "constraint value z")) {
            return msh_unreadable;
        }
        // A component of 20 or more (infinity included) is free; one that is
        // not a number would be a support at an undefined place.
        if (std::isnan(vr) || std::isnan(vz)) {
            set_read_problem("%s: line %d: constraint on node %d holds a value that is not a number.",
                             r.file_name, r.in.line(), node);
            return msh_unreadable;
        }
        if (node < 0 || node >= model.node_count) {
            set_read_problem("%s: line %d: constraint on node %d; the mesh has nodes 0..%d.", r.file_name,
                             r.in.line(), node, model.node_count - 1);
            return msh_node_outside_mesh;
        }
        if (!add_constraint(node, vr, vz)) {
            set_read_problem("%s: constraint table full (%d records).", r.file_name, max_constraints);
            return msh_too_many_constraints;
        }
    }
    return msh_ok;
}

// The main input could compare these numbers only with the size of the node table; here the real
// node count is known. In a mesh of 200 nodes, node 199 passes and node 200 is refused.
int check_monitored_nodes(const char* file_name) {
    for (int m = 0; m < model.monitor_count && m < max_monitor_nodes; ++m) {
        const int node = model.monitor_nodes[m];
        if (node < 0 || node >= model.node_count) {
            set_read_problem("%s: monitored node %d of the main input is not in the mesh (nodes 0..%d).",
                             file_name, node, model.node_count - 1);
            return msh_monitor_outside;
        }
    }
    return msh_ok;
}

} // namespace

int read_mesh(const char* file_name) {
    clear_read_problem();
    // Checked before the file is opened because strengths are divided by the factor while the
    // elements are being read. The negated form also stops a factor that is not a number.
    if (!(model.settings.RedFactor > 0.0)) {
        set_read_problem("Reduction factor %g must be above 0 (strengths are divided by it).",
                         model.settings.RedFactor);
        return msh_bad_reduction;
    }
    std::FILE* f = std::fopen(file_name, "r");
    if (f == nullptr) {
        set_read_problem("Cannot open mesh file %s.", file_name);
        return msh_cannot_open;
    }
    textio::TextScanner in(f);
    mesh_reader reader{in, file_name};
    int status = read_nodes(reader);
    // Each stage runs only if the one before succeeded, so the first failure's status and reason
    // survive, and the file is closed at one place for every outcome.
    if (status == msh_ok) status = read_elements(reader);
    if (status == msh_ok) status = read_constraints(reader);
    if (status == msh_ok) status = check_monitored_nodes(file_name);
    std::fclose(f);
    return status;
}

// Repeats the material and weight step for the stored elements with the current sets and settings;
// file_name serves only the messages. RedFactor must already be above 0. Each record is built
// afresh from the material sets, so the strength reduction is not applied twice. On false, the
// elements after the failing one keep their old materials and their weights are missing from the
// forces.
bool rebuild_element_materials(const char* file_name) {
    clear_read_problem();
    // add_element_material adds to the nodal forces, so without this the self weight would count
    // twice.
    clear_f_act();
    for (int e = 0; e < model.element_count && e < max_elements; ++e)
        if (!add_element_material(file_name, e)) return false;
    return true;
}

// Gives the short fixed text for a status; the detailed reason is the one recorded by
// set_read_problem. The strings are literals, so the caller must not free them. msh_ok yields an
// empty string, and a code not listed falls to the default text.
const char* mesh_status_line(int status) {
    switch (status) {
    case msh_ok:
        return "";
    case msh_cannot_open:
        return "Cannot open MSH file!\n";
    case msh_too_many_nodes:
        return "Too many nodes!\n";
    case msh_too_many_elements:
        return "Too many elements!\n";
    case msh_too_many_constraints:
        return "Too many nodes constrained!\n";
    case msh_unknown_element_type:
        return "Unknown element type!\n";
    case msh_node_outside_mesh:
        return "Node number outside the mesh!\n";
    case msh_bad_reduction:
        return "Reduction factor must be above 0!\n";
    case msh_inverted_element:
        return "Element nodes in the wrong order (det J <= 0)!\n";
    case msh_monitor_outside:
        return "Monitored node outside the mesh!\n";
    case msh_unreadable:
        return "MSH file incomplete or unreadable!\n";
    case msh_material_outside:
        return "Material set outside the table or not defined!\n";
    default:
        return "Unknown MSH error!\n";
    }
}

} // namespace kestrin
