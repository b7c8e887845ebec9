/*
 * Reads the node coordinates of a mesh file, measures the specimen they span and words any
 * disagreement with the measured height and radius. read_mesh_size builds on read_mesh_nodes and
 * converts metres to millimetres, the unit specimen_size_mismatch compares in. Both readers return
 * false when the file does not open or a value does not parse.
 */
#include "mesh_size.h"

#include "korvo_error.h"
#include "number_text.h"
#include "text_scanner.h"

#include <cmath>

namespace korvo {

namespace {

// The solver's node table holds at most this many nodes.
constexpr long long largest_node_count = 1000;

// Sizes in millimetres to a micrometre: 0.076 m reads as 76, not 76.00000000000001.
std::string millimetres(double value) {
    return shortest(std::round(value * 1000.0) / 1000.0);
}

bool differs(double a, double b, double tolerance) {
    // Relative to b, the measured value: at a tolerance of 0.01, 77 against 76 differs, since 1 >
    // 0.76.
    return std::fabs(a - b) > tolerance * std::fabs(b);
}

} // namespace

bool read_mesh_nodes(const std::string& path, std::vector<std::pair<double, double>>& nodes) {
    nodes.clear();
    OpenFile file(path, "r");
    if (!file) return false;
    textio::TextScanner scan(file.get());
    long long count = 0;
    // At least one node is required, which lets read_mesh_size start from nodes[0].
    if (scan.read_integer(count) != textio::Scan::ok || count < 1 || count > largest_node_count) return false;
    for (long long n = 0; n < count; ++n) {
        double x = 0.0, y = 0.0;
        // A failure here leaves the nodes read so far in the vector, so a caller must use it only
        // after true.
        if (scan.read_double(x) != textio::Scan::ok || scan.read_double(y) != textio::Scan::ok) return false;
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        nodes.emplace_back(x, y);
    }
    return true;
}

bool read_mesh_size(const std::string& path, MeshSize& size) {
    std::vector<std::pair<double, double>> nodes;
    if (!read_mesh_nodes(path, nodes)) return false;
    double x_max = nodes[0].first, y_min = nodes[0].second, y_max = nodes[0].second;
    for (const auto& [x, y] : nodes) {
        if (x > x_max) x_max = x;
        if (y < y_min) y_min = y;
        if (y > y_max) y_max = y;
    }
    size.height_mm = (y_max - y_min) * 1000.0;
    // The largest x alone is taken as the radius, which holds for a mesh whose axis lies at x = 0.
    size.radius_mm = x_max * 1000.0;
    return true;
}

std::string specimen_size_mismatch(const MeshSize& mesh, double h, double r, double tolerance,
                                   const std::string& mesh_path, const std::string& exp_path) {
    const bool height = differs(mesh.height_mm, h, tolerance);
    const bool radius = differs(mesh.radius_mm, r, tolerance);
    if (!height && !radius) return std::string();
    std::string text = "The mesh " + mesh_path + " is not the measured specimen of " + exp_path + ":";
    if (height)
        text += " the mesh is " + millimetres(mesh.height_mm) + " mm high, h = " + millimetres(h) + " mm;";
    if (radius)
        text +=
            " the mesh's radius is " + millimetres(mesh.radius_mm) + " mm, r = " + millimetres(r) + " mm;";
    text += " they differ by more than " + shortest(tolerance * 100.0) + " %.";
    return text;
}

} // namespace korvo
