/*
 * Converts a monitored node's displacements into volumetric strains in percent and stores one for
 * each simulated row. The monitor file is read whole, its last lines are matched to the rows of
 * the triaxial table, and a malformed or too short file raises an error. Two further functions
 * look at the measured table: whether it holds a volumetric strain at all, and which factor brings
 * that strain to the scale of the deviator.
 */
#include "volumetric_strain.h"

#include "korvo_error.h"
#include "text_scanner.h"

#include <cmath>

namespace korvo {

double volumetric_strain_percent(double radial_m, double axial_m, double height_mm, double radius_mm) {
    // Displacements are in metres and sizes in millimetres. The minus signs make shortening and
    // inward movement positive: -0.00076 m over 76 mm gives 0.01.
    const double axial = -axial_m / (height_mm / 1000.0);
    const double radial = -radial_m / (radius_mm / 1000.0);
    // The radial strain counts twice, for the radial and hoop directions. Axial 0.01 with radial
    // -0.002 gives 0.6 %.
    return (axial + 2.0 * radial) * 100.0;
}

std::vector<std::pair<double, double>> read_monitor_displacements(const std::string& path) {
    OpenFile file(path, "r");
    textio::TextScanner scan(open_for_reading(file, path));
    std::vector<std::pair<double, double>> lines;
    for (;;) {
        scan.skip_blanks();
        if (scan.at_end()) break;
        // Kept so that a record whose values run on into the next line is refused below instead of
        // borrowing that line's numbers.
        const int line = scan.line();
        // "inc: N  u(act).x: ur  u(act).y: uz ..."; the labels are skipped by position.
        long long increment = 0;
        double radial = 0.0, axial = 0.0;
        const bool read =
            scan.skip_word() == textio::Scan::ok && scan.read_integer(increment) == textio::Scan::ok &&
            scan.skip_word() == textio::Scan::ok && scan.read_double(radial) == textio::Scan::ok &&
            scan.skip_word() == textio::Scan::ok && scan.read_double(axial) == textio::Scan::ok;
        if (!read || scan.line() != line)
            fail_at(path, line, "expected \"inc: N  u(act).x: radial  u(act).y: axial ...\"");
        if (!std::isfinite(radial) || !std::isfinite(axial))
            fail_at(path, line, "the displacements are not finite numbers");
        lines.emplace_back(radial, axial);
        scan.skip_line();
    }
    return lines;
}

std::vector<double> simulated_volumetric_strains(const std::string& path, int rows, double height_mm,
                                                 double radius_mm) {
    const auto lines = read_monitor_displacements(path);
    if (static_cast<int>(lines.size()) < rows)
        fail_file(path, "holds " + std::to_string(lines.size()) + " increments, fewer than the " +
                            std::to_string(rows) + " rows of the triaxial table");
    std::vector<double> strains;
    // The table's rows pair with the last increments: with 12 lines and 10 rows, reading starts at
    // index 2 and the first two are left out.
    for (std::size_t i = lines.size() - static_cast<std::size_t>(rows); i < lines.size(); ++i)
        strains.push_back(volumetric_strain_percent(lines[i].first, lines[i].second, height_mm, radius_mm));
    return strains;
}

void read_simulated_volumetric(KorvoState& s, const std::string& monitor_path) {
    if (!(s.r > 0.0)) fail_file(monitor_path, "the measured specimen radius must be positive");
    const std::vector<double> strains = simulated_volumetric_strains(monitor_path, s.maxResults, s.h, s.r);
    // The state counts rows from 1, the vector from 0.
    for (int g = 1; g <= s.maxResults; ++g)
        s.SimulatedVolumetric[static_cast<std::size_t>(g)] = strains[static_cast<std::size_t>(g - 1)];
}

// A column holding nothing but exact zeros counts as not measured.
bool carries_volumetric_strain(const KorvoState& s) {
    for (int j = 1; j <= s.maxData; ++j)
        if (s.Data[static_cast<std::size_t>(j)][volumetric_column] != 0.0) return true;
    return false;
}

double volumetric_weight(const KorvoState& s) {
    double peak_deviator = 0.0, largest_strain = 0.0;
    for (int j = 1; j <= s.maxData; ++j) {
        const auto& row = s.Data[static_cast<std::size_t>(j)];
        peak_deviator = std::fmax(peak_deviator, std::fabs(row[15]));
        largest_strain = std::fmax(largest_strain, std::fabs(row[volumetric_column]));
    }
    // A peak deviator of 200 and a largest strain of 4 give 50, so the weighted strain peaks at
    // 200 too. Without any strain the weight is 0, which avoids dividing by zero.
    return largest_strain > 0.0 ? peak_deviator / largest_strain : 0.0;
}

} // namespace korvo
