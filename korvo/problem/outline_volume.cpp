/*
 * Finds the nodes on a mesh's outer surface and turns their displacements into a volumetric
 * strain. read_specimen_outline fills a SpecimenOutline, recording a reason when the mesh has no
 * usable outline and otherwise listing the outline nodes that are not monitored.
 * outline_is_monitored then tells whether the outline can supply the strain, and outline_note
 * words the reason when it cannot. The frustum sums depend on the base-to-top order set here, and
 * the displacements must follow that same order.
 */
#include "outline_volume.h"

#include "mesh_size.h"

#include <algorithm>
#include <cmath>

namespace korvo {

namespace {

// Nodes within this fraction of the radius (height) lie on the outer surface
// (on the base or top): the mesh's coordinates are written to a few digits.
constexpr double on_surface = 1e-6;

// Joins the numbers as prose, such as "3, 7 and 9" or "3 and 7"; an empty list gives an empty
// text.
std::string node_list(const std::vector<int>& nodes) {
    std::string text;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (i > 0) text += i + 1 == nodes.size() ? " and " : ", ";
        text += std::to_string(nodes[i]);
    }
    return text;
}

} // namespace

bool read_specimen_outline(const std::string& mesh_path, const std::vector<int>& monitored,
                           SpecimenOutline& outline) {
    outline = SpecimenOutline();
    std::vector<std::pair<double, double>> nodes;
    if (!read_mesh_nodes(mesh_path, nodes)) return false;
    // From here on the result is true even for an unusable outline; the reason then stands in
    // problem, not in the return value.
    outline.read = true;
    double r_max = nodes[0].first, z_min = nodes[0].second, z_max = nodes[0].second;
    for (const auto& [r, z] : nodes) {
        r_max = std::fmax(r_max, r);
        z_min = std::fmin(z_min, z);
        z_max = std::fmax(z_max, z);
    }
    const double height = z_max - z_min;
    // Written as negated comparisons so that a NaN is rejected too.
    if (!(r_max > 0.0) || !(height > 0.0)) {
        outline.problem = "the mesh has no positive radius and height";
        return true;
    }
    for (std::size_t n = 0; n < nodes.size(); ++n)
        if (std::fabs(nodes[n].first - r_max) <= on_surface * r_max)
            outline.nodes.push_back({static_cast<int>(n), nodes[n].first, nodes[n].second});
    std::stable_sort(outline.nodes.begin(), outline.nodes.end(),
                     [](const OutlineNode& a, const OutlineNode& b) { return a.z < b.z; });
    // For a height of 0.1 m the end nodes may miss the base or the top by 1e-7 m at most.
    if (outline.nodes.size() < 2 || outline.nodes.front().z - z_min > on_surface * height ||
        z_max - outline.nodes.back().z > on_surface * height) {
        outline.problem = "its outer radius does not reach from the base to the top";
        outline.nodes.clear();
        return true;
    }
    for (const OutlineNode& node : outline.nodes)
        if (std::find(monitored.begin(), monitored.end(), node.node) == monitored.end())
            outline.unmonitored.push_back(node.node);
    return true;
}

bool outline_is_monitored(const SpecimenOutline& outline) {
    return outline.read && outline.problem.empty() && outline.nodes.size() >= 2 &&
           outline.unmonitored.empty();
}

double outline_volume(const std::vector<std::pair<double, double>>& radius_height) {
    double volume = 0.0;
    // Fewer than two points give 0; a radius of 1 over a height of 1 gives pi * 3 / 3 = pi.
    for (std::size_t i = 1; i < radius_height.size(); ++i) {
        const double r1 = radius_height[i - 1].first, r2 = radius_height[i].first;
        const double h = radius_height[i].second - radius_height[i - 1].second;
        volume += M_PI * h * (r1 * r1 + r1 * r2 + r2 * r2) / 3.0;
    }
    return volume;
}

double outline_volumetric_strain_percent(const SpecimenOutline& outline,
                                         const std::vector<std::pair<double, double>>& displacements) {
    double initial = 0.0, change = 0.0;
    for (std::size_t i = 1; i < outline.nodes.size() && i < displacements.size(); ++i) {
        const double r1 = outline.nodes[i - 1].r, r2 = outline.nodes[i].r;
        const double h = outline.nodes[i].z - outline.nodes[i - 1].z;
        const double ur1 = displacements[i - 1].first, ur2 = displacements[i].first;
        const double dh = displacements[i].second - displacements[i - 1].second;
        initial += M_PI * h * (r1 * r1 + r1 * r2 + r2 * r2) / 3.0;
        // With both radii 0.05, h = 0.1 and the top lowered by 0.001, change is -pi * 2.5e-6
        // against an initial pi * 2.5e-4, a strain of 1 %; widening both radii by 0.00025 as well
        // brings change to 0.
        change += M_PI / 3.0 *
                  (dh * (r1 * r1 + r1 * r2 + r2 * r2) + h * ((2.0 * r1 + r2) * ur1 + (r1 + 2.0 * r2) * ur2));
    }
    // Needs at least one frustum, since the quotient is otherwise 0 / 0; outline_is_monitored
    // ensures two outline nodes.
    return -change / initial * 100.0;
}

std::string outline_note(const SpecimenOutline& outline, const std::string& mesh_path,
                         const std::string& input_path) {
    if (outline_is_monitored(outline) || !outline.read) return std::string();
    std::string text = "Note: the volumetric strain is taken from the first monitored node as a uniform "
                       "cylinder's (eps_a + 2 eps_r), not from the specimen's volume change: ";
    // A problem is told first: read_specimen_outline returns before filling unmonitored in that
    // case, so there are no nodes to name.
    if (!outline.problem.empty()) return text + mesh_path + ": " + outline.problem + ".";
    const bool one = outline.unmonitored.size() == 1;
    return text + (one ? "node " : "nodes ") + node_list(outline.unmonitored) + " of the outer surface of " +
           mesh_path + (one ? " is" : " are") + " not monitored; add " + (one ? "it" : "them") +
           " to the monitored nodes of " + input_path + ".";
}

} // namespace korvo
