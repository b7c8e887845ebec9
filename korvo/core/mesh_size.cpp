/*
 * Reads the node count and coordinates at the head of a mesh file, derives the specimen's height
 * and radius from their extents, and words a message when these do not match the measured size.
 * The reader opens the file itself and reports every failure as false, filling size only after the
 * last node has passed. The comparison returns an empty text when both dimensions agree within the
 * tolerance.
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
    // The tolerance is a fraction of b, the measured value: with 0.01 and b = 76, a difference of
    // up to 0.76 passes.
    return std::fabs(a - b) > tolerance * std::fabs(b);
}

} // namespace

bool read_mesh_size(const std::string& path, MeshSize& size) {
    OpenFile file(path, "r");
    if (!file) return false;
    textio::TextScanner scan(file.get());
    long long nodes = 0;
    if (scan.read_integer(nodes) != textio::Scan::ok || nodes < 1 || nodes > largest_node_count) return false;
    double x_max = 0.0, y_min = 0.0, y_max = 0.0;
    for (long long n = 0; n < nodes; ++n) {
        double x = 0.0, y = 0.0;
        if (scan.read_double(x) != textio::Scan::ok || scan.read_double(y) != textio::Scan::ok) return false;
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        // The first node seeds all three extents; starting from zero would stretch the height of a
        // mesh whose y values all lie above or below 0.
        if (n == 0 || x > x_max) x_max = x;
        if (n == 0 || y < y_min) y_min = y;
        if (n == 0 || y > y_max) y_max = y;
    }
    // Coordinates are in metres, so y from 0 to 0.076 gives 76 mm. The radius is the largest x
    // itself, counted from an axis at x = 0.
    size.height_mm = (y_max - y_min) * 1000.0;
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
