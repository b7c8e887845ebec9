/*
 * Turns the measured rows of an oedometer test into solver input and into first stiffness
 * estimates. The loading side runs in order: oedometer_path reduces the axial stress record to
 * branches of equal load steps, and oedometer_loads_text writes that result as nodal forces and a
 * PATH block, while the ring's supports are fixed text. The estimating side is independent of the
 * path: oedometer_estimates fits the first loading and the first unloading, and
 * oedometer_estimates_table prints the result. Both sides read the same state without changing it,
 * and unusable measurements end in fail_file.
 */
#include "oedometer_setup.h"

#include "korvo_error.h"
#include "mesh_and_map.h"
#include "number_format.h"
#include "number_text.h"
#include "oedometer_pairs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvo {

namespace {

// The solver's segments of a loading path and the rows of a simulated table.
constexpr int largest_segment_count = 16;

std::string e3_text(double value) {
    return solver_real(value, 10);
}

} // namespace

OedometerPath oedometer_path(const KorvoState& s, int steps_per_load, const std::string& source) {
    OedometerPath path;
    double largest = 0.0;
    for (int j = 1; j <= s.maxData; ++j) largest = std::max(largest, measured_axial_stress(s, j));
    if (!(largest > path.start))
        fail_file(source, "sigma1 never rises above " + shortest(path.start) +
                              " kPa: no oedometer loading to follow");
    // A load factor of 1 is the rise from the starting stress to the largest measured one;
    // steps_per_load divides this rise, not the whole path.
    path.reference_load = largest - path.start;
    // The turns: sigma1 where its direction changes, and the last row's.
    double direction = 0.0, previous = std::max(measured_axial_stress(s, 1), path.start);
    std::vector<double> turns;
    // Rows of equal stress leave the direction alone, so a plateau is no turn: 50, 100, 100, 60,
    // 90 kPa gives turns at 100 and 60, and the last row adds 90. Stresses below the start are
    // raised to it.
    for (int j = 2; j <= s.maxData; ++j) {
        const double stress = std::max(measured_axial_stress(s, j), path.start);
        const double step = stress - previous;
        if (step != 0.0) {
            const double sign = step > 0.0 ? 1.0 : -1.0;
            if (direction != 0.0 && sign != direction) turns.push_back(previous);
            direction = sign;
        }
        previous = stress;
    }
    turns.push_back(previous);
    double from = std::max(measured_axial_stress(s, 1), path.start);
    // Without this a record that begins with unloading would lose its first peak, as the scan has
    // no direction yet at row 1.
    if (from > path.start) turns.insert(turns.begin(), from); // a first row above the start: reached first
    from = path.start;
    const double step_load = path.reference_load / steps_per_load;
    int steps = 0;
    for (double to : turns) {
        // Each branch is rounded to whole steps, and one shorter than half a step is dropped. With
        // 10 kPa steps and turns 404, 96 and 1000 kPa above the start, the branches take 40, 30
        // and 90 steps and end at 0.4, 0.7 and 1.6.
        const int n = static_cast<int>(std::lround(std::fabs(to - from) / step_load));
        if (n == 0) continue;
        steps += n;
        const double factor = to > from ? 1.0 : -1.0;
        // Neighbours in the same direction, such as the inserted first row and the peak after it,
        // or those around a dropped branch, become one segment by moving its end.
        if (!path.segments.empty() && path.segments.back().second == factor) {
            path.segments.back().first = steps / static_cast<double>(steps_per_load);
        } else {
            path.segments.push_back({steps / static_cast<double>(steps_per_load), factor});
        }
        // Continues from the stress actually reached, not from the measured turn, so rounding
        // errors do not add up along the path.
        from += factor * n * step_load;
    }
    path.turns = turns;
    path.steps = steps;
    // Segment ends count load travelled in both directions, so a path with unloading can end above
    // 1.
    path.load_end = steps / static_cast<double>(steps_per_load);
    if (static_cast<int>(path.segments.size()) > largest_segment_count)
        fail_file(source, std::to_string(path.segments.size()) +
                              " branches of loading and unloading, more than the " +
                              std::to_string(largest_segment_count) + " a solver's loading path holds");
    if (steps + 1 > max_result_rows)
        fail_file(source, "the path needs " + std::to_string(steps) + " steps of " + shortest(step_load) +
                              " kPa, more than a simulated table's " + std::to_string(max_result_rows - 1) +
                              " rows; choose fewer --steps");
    return path;
}

std::string oedometer_loads_text(const OedometerPath& path, double r_m) {
    // Consistent nodal forces per radian of the top pressure on the edge
    // from the axis (node 1) to the outer corner (node 2); compression
    // pushes down (negative z).
    const double area = path.reference_load * r_m * r_m;
    // Pressure times the linear shape functions, integrated over r dr, gives 1/6 and 1/3 of p r^2;
    // together they are the p r^2 / 2 of one radian.
    std::string text = "2\n1 0.0 " + e3_text(-area / 6.0) + "\n2 0.0 " + e3_text(-area / 3.0) + "\n";
    text += "PATH\n" + std::to_string(path.segments.size()) + "\n";
    for (const auto& [end, factor] : path.segments) text += e3_text(end) + " " + shortest(factor) + "\n";
    return text;
}

std::string oedometer_ring_text() {
    // The outer nodes held radially (0.0), free axially (20.0).
    return "2\n2 0.0 20.0\n3 0.0 20.0\n";
}

// Fits ln M = ln M100 + m ln(sigma1 / 100) by least squares to the tangents of the first loading,
// then converts to Young's moduli with the assumed nu. Strains are read in percent and stresses in
// kPa; moduli come out in MPa.
OedometerEstimates oedometer_estimates(const KorvoState& s, const std::string& source) {
    OedometerEstimates out;
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    bool turned = false;
    double smallest_after = 0.0, top_stress = 0.0, top_strain = 0.0, after_stress = 0.0;
    for (int j = 1; j <= s.maxData; ++j)
        out.largest_strain = std::max(out.largest_strain, s.Data[static_cast<std::size_t>(j)][5]);
    for (int j = 2; j <= s.maxData; ++j) {
        const double a = measured_axial_stress(s, j - 1), b = measured_axial_stress(s, j);
        const double ea = s.Data[static_cast<std::size_t>(j - 1)][5],
                     eb = s.Data[static_cast<std::size_t>(j)][5];
        if (b < a) {
            // Set at the first stress drop alone: the peak is that of the first loading, even if a
            // later reloading goes higher.
            if (!turned) smallest_after = eb, top_stress = a, top_strain = ea, after_stress = b;
            turned = true;
        }
        if (turned) {
            // From the first drop on, rows only update the lowest strain and its stress; reloading
            // never enters the fit.
            if (eb < smallest_after) smallest_after = eb, after_stress = b;
            continue;
        }
        // The logarithms need a positive modulus, so both stress and strain must rise. From 100 to
        // 200 kPa with strain 1.0 to 1.5 %, the tangent is 20 MPa, placed at 150 kPa.
        if (!(a >= 10.0) || !(b > a) || !(eb > ea)) continue;
        const double modulus = (b - a) / ((eb - ea) / 100.0) / 1000.0; // MPa
        const double x = std::log(0.5 * (a + b) / 100.0), y = std::log(modulus);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        ++out.rows;
    }
    out.strain_after_unloading = turned ? smallest_after : out.largest_strain;
    if (out.rows < 3)
        fail_file(source,
                  "fewer than 3 rows of the first loading above 10 kPa: no constrained modulus to read");
    const double n = out.rows;
    const double denominator = n * sxx - sx * sx;
    out.exponent = denominator != 0.0 ? (n * sxy - sx * sy) / denominator : 0.0;
    out.exponent = std::clamp(out.exponent, 0.0, 1.0);
    // Uses the exponent after clamping, so the line still passes through the mean of the points
    // when the slope was cut to 0 or 1.
    out.modulus_100 = std::exp((sy - out.exponent * sx) / n);
    const double nu = out.nu, k0 = nu / (1.0 - nu);
    // sigma1 at p' = 100 kPa, and the modulus there.
    const double sigma1 = 100.0 * 3.0 / (1.0 + 2.0 * k0);
    const double modulus = out.modulus_100 * std::pow(sigma1 / 100.0, out.exponent);
    out.young_100 = modulus * (1.0 + nu) * (1.0 - 2.0 * nu) / (1.0 - nu);
    const double recovered = (top_strain - smallest_after) / 100.0;
    // The integral below divides by 1 - m, hence the limit of 0.99.
    const double m = std::min(out.exponent, 0.99), low = std::max(after_stress, oedometer_start_stress);
    if (turned && recovered > 0.0 && top_stress > low) {
        // Integrates d sigma / M over the unloading and solves for M at 100 kPa. With m = 0.5, 400
        // down to 100 kPa and 0.2 % recovered, it gives 100 MPa.
        out.unloading_modulus_100 =
            std::pow(100.0, m) * (std::pow(top_stress, 1.0 - m) - std::pow(low, 1.0 - m)) / ((1.0 - m) * recovered) /
            1000.0;
        out.unloading_young_100 = out.unloading_modulus_100 * std::pow(sigma1 / 100.0, out.exponent) * (1.0 + nu) *
                                  (1.0 - 2.0 * nu) / (1.0 - nu);
    }
    return out;
}

std::string oedometer_estimates_table(const OedometerEstimates& e, const std::string& name) {
    auto line = [](const std::string& label, const std::string& value) {
        std::string text = "  " + label;
        // Pads to a column of 48 characters; the maximum keeps a longer label from being cut.
        text.resize(std::max<std::size_t>(text.size(), 48), ' ');
        return text + value + "\n";
    };
    std::string text = "First estimates of " + name + " (oedometer, " + std::to_string(e.rows) +
                       " tangents of the first loading above 10 kPa)\n";
    text += line("constrained modulus at sigma1 = 100 kPa", fixed(e.modulus_100, 2) + " MPa");
    text += line("its exponent m (M ~ sigma1^m)", fixed(e.exponent, 3));
    text += line("E at p' = 100 kPa (elastic, nu " + fixed(e.nu, 2) + ")", fixed(e.young_100, 2) + " MPa");
    text += line("largest axial strain", fixed(e.largest_strain, 3) + " %");
    text += line("axial strain after unloading", fixed(e.strain_after_unloading, 3) + " %");
    if (e.unloading_young_100 > 0.0) {
        text += line("unloading: constrained modulus at 100 kPa", fixed(e.unloading_modulus_100, 2) + " MPa");
        text += line("unloading: E at p' = 100 kPa (nu " + fixed(e.nu, 2) + ")", fixed(e.unloading_young_100, 2) + " MPa");
    }
    return text;
}

} // namespace korvo
