/*
 * Turns monitored displacements into the simulated volumetric strain of each table row, and finds
 * from the measured rows whether volumetric strain was recorded and how much it weighs.
 * parse_monitor_lines does the parsing for disk files and open streams alike; the callers keep the
 * last rows, and fill_simulated_volumetric receives them through a callback. That function takes
 * the outline's volume change when the outline is monitored, otherwise the corner's formula. The
 * state's Outline makes this choice, so find_specimen_outline has to run before the strains are
 * filled. Displacements are in metres, specimen sizes in millimetres.
 */
#include "volumetric_strain.h"

#include "file_names.h"
#include "korvo_error.h"
#include "outline_volume.h"
#include "text_scanner.h"

#include <cmath>
#include <cstdio>
#include <functional>

namespace korvo {

double volumetric_strain_percent(double radial_m, double axial_m, double height_mm, double radius_mm) {
    // Shortening and narrowing are negative displacements, so the minus signs make compression
    // positive. Example: uz = -0.001 m on a height of 100 mm gives 0.01; ur = 0.0001 m on a radius
    // of 25 mm gives -0.004; the result is (0.01 - 0.008) * 100 = 0.2 %.
    const double axial = -axial_m / (height_mm / 1000.0);
    const double radial = -radial_m / (radius_mm / 1000.0);
    return (axial + 2.0 * radial) * 100.0;
}

namespace {

// Parses monitor lines from the file's current position to its end;
// `first_line` is the number of the first line read, for the messages.
std::vector<std::pair<double, double>> parse_monitor_lines(std::FILE* file, const std::string& path,
                                                           int first_line) {
    textio::TextScanner scan(file);
    std::vector<std::pair<double, double>> lines;
    for (;;) {
        scan.skip_blanks();
        // Blanks are skipped before this test, so blank lines at the end add no row and an empty
        // file gives an empty list.
        if (scan.at_end()) break;
        const int line = scan.line();
        // "inc: N  u(act).x: ur  u(act).y: uz ..."; the labels are skipped by position.
        long long increment = 0;
        double radial = 0.0, axial = 0.0;
        const bool read =
            scan.skip_word() == textio::Scan::ok && scan.read_integer(increment) == textio::Scan::ok &&
            scan.skip_word() == textio::Scan::ok && scan.read_double(radial) == textio::Scan::ok &&
            scan.skip_word() == textio::Scan::ok && scan.read_double(axial) == textio::Scan::ok;
        if (!read || scan.line() != line)
            fail_at(path, first_line + line - 1,
                    "expected \"inc: N  u(act).x: radial  u(act).y: axial ...\"");
        if (!std::isfinite(radial) || !std::isfinite(axial))
            fail_at(path, first_line + line - 1, "the displacements are not finite numbers");
        lines.emplace_back(radial, axial);
        // Whatever follows the two displacements on the line is ignored.
        scan.skip_line();
    }
    return lines;
}

// Number of the line that starts at byte `offset` of the file.
int line_at(std::FILE* file, long offset) {
    // Counts from the top and so moves the stream; the caller must seek again before it reads on.
    std::rewind(file);
    int line = 1;
    for (long i = 0; i < offset; ++i)
        if (std::fgetc(file) == '\n') ++line;
    return line;
}

std::string sibling_monitor_file(const KorvoState& s, const std::string& first_monitor, int node) {
    const std::size_t slash = first_monitor.find_last_of('/');
    // The slash stays in the directory part, and a name without one gives an empty directory. With
    // FEMname "A", the first monitor "out/A.5.TXT" and node 12 give "out/A.12.TXT".
    const std::string dir = slash == std::string::npos ? std::string() : first_monitor.substr(0, slash + 1);
    return dir + s.names.FEMname + "." + std::to_string(node) + ".TXT";
}

} // namespace

std::vector<std::pair<double, double>> read_monitor_displacements(const std::string& path) {
    OpenFile file(path, "r");
    return parse_monitor_lines(open_for_reading(file, path), path, 1);
}

std::vector<std::pair<double, double>> read_last_monitor_displacements(const std::string& path, int rows) {
    // Binary mode, because the seeks below do arithmetic on byte offsets.
    OpenFile file(path, "rb");
    std::FILE* f = open_for_reading(file, path);
    if (std::fseek(f, 0, SEEK_END) != 0) fail_file(path, "cannot read the monitor file");
    const long size = std::ftell(f);
    if (size < 0) fail_file(path, "cannot read the monitor file");
    // A monitor line is about 380 bytes; read a tail that should hold the
    // rows, from the start of a line, and widen it until it does.
    long tail = 512L * (rows + 1);
    for (;;) {
        // For 20 rows the first tail is 512 * 21 = 10752 bytes, about 28 lines of 380 bytes. A
        // file no longer than the tail is read from its beginning.
        long start = size > tail ? size - tail : 0;
        if (start > 0) {
            // Begins one byte early: when the tail already starts on a line, the newline before it
            // is met at once and that line is kept. Otherwise start moves past the rest of the cut
            // line.
            std::fseek(f, start - 1, SEEK_SET);
            int c = 0;
            while ((c = std::fgetc(f)) != EOF && c != '\n') ++start;
            // No newline up to the end of the file: nothing is parsed in this pass, and the tail
            // is widened.
            if (c == EOF) start = size;
        }
        std::fseek(f, start, SEEK_SET);
        std::vector<std::pair<double, double>> lines;
        try {
            // Lines are numbered from the start of the tail here, so a message from this pass
            // would name the wrong line.
            lines = parse_monitor_lines(f, path, 1);
        } catch (const KorvoError&) {
            // Read again from the same point, with the file's own line numbers.
            const int first = line_at(f, start);
            std::fseek(f, start, SEEK_SET);
            // Meets the same bad line and raises the error with its true number; the throw below
            // passes on the first error if this second pass succeeds.
            parse_monitor_lines(f, path, first);
            throw;
        }
        if (static_cast<int>(lines.size()) >= rows) {
            // Surplus lines are the older ones at the front: 28 lines read for 20 rows lose their
            // first 8.
            lines.erase(lines.begin(), lines.end() - rows);
            return lines;
        }
        // The whole file has been read, so a wider tail cannot find more lines.
        if (start == 0)
            fail_file(path, "holds " + std::to_string(lines.size()) + " increments, fewer than the " +
                                std::to_string(rows) + " rows of the triaxial table");
        tail *= 4;
    }
}

std::vector<double> simulated_volumetric_strains(const std::string& path, int rows, double height_mm,
                                                 double radius_mm) {
    const auto lines = read_last_monitor_displacements(path, rows);
    std::vector<double> strains;
    for (const auto& [radial, axial] : lines)
        strains.push_back(volumetric_strain_percent(radial, axial, height_mm, radius_mm));
    return strains;
}

void find_specimen_outline(KorvoState& s) {
    // MonitorNodes must be filled by now, since the outline is matched against them.
    const std::string mesh_path = directory_of(s.names.FullFEMname) + s.names.FEMname + ".MSH.INP";
    read_specimen_outline(mesh_path, s.MonitorNodes, s.Outline);
}

bool monitors_follow_outline(const KorvoState& s) {
    if (s.MonitorNodes.size() < 2 || !s.Outline.read) return false;
    // Starts at 1 because the first node serves the triaxial table and need not lie on the
    // outline.
    for (std::size_t m = 1; m < s.MonitorNodes.size(); ++m) {
        bool on_outline = false;
        for (const OutlineNode& node : s.Outline.nodes)
            on_outline = on_outline || node.node == s.MonitorNodes[m];
        if (!on_outline) return false;
    }
    return true;
}

std::string volumetric_strain_note(const KorvoState& s) {
    const std::string mesh_path = directory_of(s.names.FullFEMname) + s.names.FEMname + ".MSH.INP";
    return outline_note(s.Outline, mesh_path, s.names.FullFEMname);
}

void fill_simulated_volumetric(
    KorvoState& s, const std::string& first_monitor_name,
    const std::function<std::vector<std::pair<double, double>>(int node)>& last_rows) {
    if (outline_is_monitored(s.Outline)) {
        // One column of displacements per outline node, one row per table row.
        std::vector<std::vector<std::pair<double, double>>> columns;
        // Each node's lines are fetched once, before the loop over rows. The callback must give at
        // least maxResults pairs, as the indexing below is unchecked.
        for (const OutlineNode& node : s.Outline.nodes) columns.push_back(last_rows(node.node));
        std::vector<std::pair<double, double>> row(columns.size());
        for (int g = 1; g <= s.maxResults; ++g) {
            // Entry k belongs to Outline.nodes[k]; the strain function receives both in this
            // order. Table rows count from 1 and fetched lines from 0, hence g - 1.
            for (std::size_t k = 0; k < columns.size(); ++k)
                row[k] = columns[k][static_cast<std::size_t>(g - 1)];
            s.SimulatedVolumetric[static_cast<std::size_t>(g)] =
                outline_volumetric_strain_percent(s.Outline, row);
        }
        return;
    }
    // Checked on this branch because the corner's formula divides by the radius; written as a
    // negation so that NaN is refused too.
    if (!(s.r > 0.0)) fail_file(first_monitor_name, "the measured specimen radius must be positive");
    const auto lines = last_rows(s.MonitorNode);
    for (int g = 1; g <= s.maxResults; ++g) {
        const auto& [radial, axial] = lines[static_cast<std::size_t>(g - 1)];
        s.SimulatedVolumetric[static_cast<std::size_t>(g)] =
            volumetric_strain_percent(radial, axial, s.h, s.r);
    }
}

void read_simulated_volumetric(KorvoState& s, const std::string& monitor_path) {
    fill_simulated_volumetric(s, monitor_path, [&](int node) {
        // Without a monitored outline the given path is read as it stands and the node number
        // plays no part.
        const std::string path =
            outline_is_monitored(s.Outline) ? sibling_monitor_file(s, monitor_path, node) : monitor_path;
        return read_last_monitor_displacements(path, s.maxResults);
    });
}

std::vector<std::pair<double, double>> last_monitor_displacements(std::FILE* file, const std::string& name,
                                                                  int rows) {
    // Reads from the stream's current position to its end, so line numbers in messages count from
    // that position.
    std::vector<std::pair<double, double>> lines = parse_monitor_lines(file, name, 1);
    if (static_cast<int>(lines.size()) < rows)
        fail_file(name, "holds " + std::to_string(lines.size()) + " increments, fewer than the " +
                            std::to_string(rows) + " rows of the triaxial table");
    lines.erase(lines.begin(), lines.end() - rows);
    return lines;
}

bool scores_volumetric(const KorvoState& s, bool volumetric) {
    return volumetric && s.lab_test != LabTest::oedometer;
}

bool carries_volumetric_strain(const KorvoState& s) {
    // Stops at the first row whose value is not exactly zero; with no measured rows the answer is
    // false.
    for (int j = 1; j <= s.maxData; ++j)
        if (s.Data[static_cast<std::size_t>(j)][volumetric_column] != 0.0) return true;
    return false;
}

double volumetric_weight(const KorvoState& s) {
    double peak_deviator = 0.0, largest_strain = 0.0;
    for (int j = 1; j <= s.maxData; ++j) {
        const auto& row = s.Data[static_cast<std::size_t>(j)];
        // Magnitudes are compared, so extension and dilation count as well. A peak of 300 kPa and
        // a largest strain of 2.5 % give 120, which turns a misfit of 0.25 % into 30.
        peak_deviator = std::fmax(peak_deviator, std::fabs(row[15]));
        largest_strain = std::fmax(largest_strain, std::fabs(row[volumetric_column]));
    }
    return largest_strain > 0.0 ? peak_deviator / largest_strain : 0.0;
}

} // namespace korvo
