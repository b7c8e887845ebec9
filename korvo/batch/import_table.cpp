#include "import_table.h"

#include "experimental_file.h"
#include "korvo_error.h"
#include "korvo_state.h"
#include "number_format.h"
#include "number_text.h"
#include "volumetric_strain.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace korvo {

namespace {

enum Quantity { eps1, epsv, q, p, p_eff, sigma1, sigma3, sigma1_eff, sigma3_eff, u, quantity_count };

constexpr const char* quantity_names[quantity_count] = {"eps1",   "epsv",   "q",       "p",       "p'",
                                                        "sigma1", "sigma3", "sigma1'", "sigma3'", "u"};

// Headings as laboratories write them, after normalise().
struct Alias {
    Quantity quantity;
    const char* heading;
};
constexpr Alias aliases[] = {
    {eps1, "eps1"},
    {eps1, "epsa"},
    {eps1, "ea"},
    {eps1, "e1"},
    {eps1, "epsilon1"},
    {eps1, "epsilona"},
    {eps1, "axialstrain"},
    {eps1, "\xce\xb5"
           "1"},
    {eps1, "\xce\xb5"
           "a"},
    {epsv, "epsv"},
    {epsv, "ev"},
    {epsv, "epsilonv"},
    {epsv, "volumetricstrain"},
    {epsv, "volstrain"},
    {epsv, "\xce\xb5"
           "v"},
    {q, "q"},
    {q, "deviator"},
    {q, "deviatorstress"},
    {q, "deviatoricstress"},
    {q, "s1-s3"},
    {q, "sigma1-sigma3"},
    {q, "\xcf\x83"
        "1-"
        "\xcf\x83"
        "3"},
    {p, "p"},
    {p, "meanstress"},
    {p, "meantotalstress"},
    {p, "totalmeanstress"},
    {p_eff, "p'"},
    {p_eff, "meaneffectivestress"},
    {p_eff, "effectivemeanstress"},
    {sigma1, "sigma1"},
    {sigma1, "s1"},
    {sigma1, "sig1"},
    {sigma1, "\xcf\x83"
             "1"},
    {sigma3, "sigma3"},
    {sigma3, "s3"},
    {sigma3, "sig3"},
    {sigma3, "\xcf\x83"
             "3"},
    {sigma3, "cellpressure"},
    {sigma3, "confiningpressure"},
    {sigma3, "confiningstress"},
    {sigma1_eff, "sigma1'"},
    {sigma1_eff, "s1'"},
    {sigma1_eff, "sig1'"},
    {sigma1_eff, "\xcf\x83"
                 "1'"},
    {sigma3_eff, "sigma3'"},
    {sigma3_eff, "s3'"},
    {sigma3_eff, "sig3'"},
    {sigma3_eff, "\xcf\x83"
                 "3'"},
    {u, "u"},
    {u, "porepressure"},
    {u, "porewaterpressure"},
    {u, "pwp"},
};

std::string trim(const std::string& text) {
    const char* blanks = " \t\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Lower case, without blanks and '_', without a trailing unit in brackets
// ("Axial strain [%]" -> "axialstrain", "q (kPa)" -> "q").
std::string normalise(const std::string& heading) {
    std::string text = trim(heading);
    if (!text.empty() && (text.back() == ']' || text.back() == ')')) {
        const std::size_t open = text.rfind(text.back() == ']' ? '[' : '(');
        if (open != std::string::npos && open > 0) text.erase(open);
    }
    std::string out;
    for (char c : lower_ascii(text))
        if (c != ' ' && c != '\t' && c != '_') out += c;
    return out;
}

std::vector<std::string> split(const std::string& line, char delimiter) {
    std::vector<std::string> cells;
    if (delimiter == ' ') {
        std::istringstream words(line);
        std::string word;
        while (words >> word) cells.push_back(word);
        return cells;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(delimiter, start);
        cells.push_back(trim(line.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return cells;
}

std::optional<double> parse_number(std::string cell, char delimiter) {
    cell = trim(cell);
    if (delimiter == '\t' || delimiter == ';')
        for (char& c : cell)
            if (c == ',') c = '.';
    if (!cell.empty() && cell[0] == '+') cell.erase(0, 1);
    if (cell.empty()) return std::nullopt;
    double value = 0.0;
    const auto result = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (result.ec != std::errc() || result.ptr != cell.data() + cell.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

using Values = std::array<std::optional<double>, quantity_count>;

// Works out missing stresses from the given ones: s' = s - u, q = s1 - s3,
// p = (s1 + 2 s3)/3, for total and effective stresses alike.
void resolve(Values& v) {
    auto known = [&](Quantity k) { return v[k].has_value(); };
    for (int pass = 0; pass < 4; ++pass) {
        const Quantity total[3] = {sigma1, sigma3, p};
        const Quantity effective[3] = {sigma1_eff, sigma3_eff, p_eff};
        for (int i = 0; i < 3; ++i) {
            if (!known(u) && known(total[i]) && known(effective[i])) v[u] = *v[total[i]] - *v[effective[i]];
            if (known(u) && !known(total[i]) && known(effective[i])) v[total[i]] = *v[effective[i]] + *v[u];
            if (known(u) && known(total[i]) && !known(effective[i])) v[effective[i]] = *v[total[i]] - *v[u];
        }
        for (const auto& set : {total, effective}) {
            const Quantity s1 = set[0], s3 = set[1], mean = set[2];
            if (!known(q) && known(s1) && known(s3)) v[q] = *v[s1] - *v[s3];
            if (!known(s3) && known(mean) && known(q)) v[s3] = *v[mean] - *v[q] / 3.0;
            if (!known(s3) && known(s1) && known(q)) v[s3] = *v[s1] - *v[q];
            if (!known(s1) && known(s3) && known(q)) v[s1] = *v[s3] + *v[q];
            if (!known(s3) && known(mean) && known(s1)) v[s3] = (3.0 * *v[mean] - *v[s1]) / 2.0;
            if (!known(s1) && known(mean) && known(s3)) v[s1] = 3.0 * *v[mean] - 2.0 * *v[s3];
            if (!known(mean) && known(s1) && known(s3)) v[mean] = (*v[s1] + 2.0 * *v[s3]) / 3.0;
        }
    }
}

struct TableLine {
    int number = 0;
    std::string text;
};

std::vector<TableLine> read_lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail_file(path, std::string("cannot open: ") + std::strerror(errno));
    std::vector<TableLine> lines;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        lines.push_back({number, text});
    }
    return lines;
}

char delimiter_of(const std::string& heading_line) {
    for (char c : {'\t', ';', ','})
        if (heading_line.find(c) != std::string::npos) return c;
    return ' ';
}

int quantity_by_name(const std::string& name) {
    for (int k = 0; k < quantity_count; ++k)
        if (lower_ascii(name) == quantity_names[k]) return k;
    return -1;
}

} // namespace

std::string import_table(const ImportRequest& request, std::string& report) {
    try {
        const std::string& path = request.table_path;
        if (!(request.height_mm > 0.0) || !(request.radius_mm > 0.0))
            return "the specimen height and radius must be positive numbers (mm)";
        // A measured file is the user's: never replaced by an import.
        if (access(request.out_path.c_str(), F_OK) == 0)
            return request.out_path + ": exists already; remove it or choose another name";

        const std::vector<TableLine> lines = read_lines(path);
        std::size_t first = 0;
        while (first < lines.size() && trim(lines[first].text).empty()) ++first;
        if (first == lines.size()) fail_file(path, "the file is empty; its first line must name the columns");
        const char delimiter = delimiter_of(lines[first].text);
        const std::vector<std::string> headings = split(lines[first].text, delimiter);
        const int heading_line = lines[first].number;

        // Which column carries which quantity: --map first, then the common headings.
        std::array<int, quantity_count> column;
        column.fill(-1);
        for (const auto& [name, heading] : request.maps) {
            const int k = quantity_by_name(name);
            if (k < 0) return "--map " + name + "=" + heading + ": unknown quantity \"" + name + "\"";
            int found = -1;
            for (std::size_t c = 0; c < headings.size(); ++c)
                if (lower_ascii(trim(headings[c])) == lower_ascii(trim(heading)) ||
                    normalise(headings[c]) == normalise(heading))
                    found = static_cast<int>(c);
            if (found < 0)
                fail_at(path, heading_line, "no column is headed \"" + heading + "\" (--map " + name + ")");
            column[static_cast<std::size_t>(k)] = found;
        }
        for (std::size_t c = 0; c < headings.size(); ++c) {
            const std::string key = normalise(headings[c]);
            bool mapped = false;
            for (int k : column) mapped = mapped || k == static_cast<int>(c);
            if (mapped) continue;
            for (const Alias& alias : aliases) {
                if (key != alias.heading) continue;
                int& target = column[alias.quantity];
                if (target >= 0)
                    fail_at(path, heading_line,
                            "columns \"" + headings[static_cast<std::size_t>(target)] + "\" and \"" +
                                headings[c] + "\" both read as " + quantity_names[alias.quantity] +
                                "; choose one with --map " + quantity_names[alias.quantity] + "=HEADING");
                target = static_cast<int>(c);
            }
        }
        if (column[eps1] < 0)
            fail_at(path, heading_line,
                    "no column of axial strain eps1 [%]; name it with --map eps1=HEADING");
        if (request.back_pressure == ImportRequest::BackPressure::first && column[u] < 0)
            fail_at(path, heading_line, "--back-pressure first needs a pore-pressure column u");

        std::vector<MeasuredRow> rows;
        double back_pressure = request.back_pressure_kpa;
        int previous_line = 0;
        for (std::size_t i = first + 1; i < lines.size(); ++i) {
            const std::vector<std::string> cells = split(lines[i].text, delimiter);
            bool any_number = false;
            for (const std::string& cell : cells)
                any_number = any_number || parse_number(cell, delimiter).has_value();
            if (!any_number) continue; // units line, empty line, remark
            const int line = lines[i].number;
            Values values;
            for (int k = 0; k < quantity_count; ++k) {
                const int c = column[static_cast<std::size_t>(k)];
                if (c < 0) continue;
                const std::string heading =
                    "column " + std::to_string(c + 1) + " \"" + headings[static_cast<std::size_t>(c)] + "\"";
                if (c >= static_cast<int>(cells.size())) fail_at(path, line, heading + ": missing value");
                const auto value = parse_number(cells[static_cast<std::size_t>(c)], delimiter);
                if (!value)
                    fail_at(path, line,
                            heading + ": \"" + cells[static_cast<std::size_t>(c)] + "\" is not a number");
                values[static_cast<std::size_t>(k)] = value;
            }
            resolve(values);
            if (!values[u]) {
                values[u] = 0.0; // no pore pressure measured: drained, or given as total = effective
                resolve(values);
            }
            for (Quantity needed : {sigma1, sigma3})
                if (!values[needed])
                    fail_at(
                        path, line,
                        std::string("cannot work out ") + quantity_names[needed] +
                            ": give sigma1 and sigma3, or q with sigma3, p or p', or their effective values");
            if (rows.empty() && request.back_pressure == ImportRequest::BackPressure::first)
                back_pressure = *values[u];
            MeasuredRow row{*values[u], values[epsv] ? *values[epsv] : 0.0, *values[eps1], *values[sigma1],
                            *values[sigma3]};
            row.u -= back_pressure;
            row.s1 -= back_pressure;
            row.s3 -= back_pressure;
            if (!rows.empty() && row.e1 < rows.back().e1)
                fail_at(path, line,
                        "column " + std::to_string(column[eps1] + 1) + " \"" +
                            headings[static_cast<std::size_t>(column[eps1])] +
                            "\": the axial strain decreases (" + shortest(rows.back().e1) + " on line " +
                            std::to_string(previous_line) + ", " + shortest(row.e1) +
                            " here); the rows must follow the loading");
            if (row.s3 == 0.0 || row.s3 - row.u == 0.0)
                fail_at(path, line, "sigma3 or sigma3' is 0, so the stress ratio is undefined");
            if (rows.size() == static_cast<std::size_t>(max_data_rows))
                fail_at(path, line, "more than " + std::to_string(max_data_rows) + " rows");
            rows.push_back(row);
            previous_line = line;
        }
        if (rows.empty()) fail_file(path, "no row of numbers after the heading line");
        write_experimental_file(request.out_path, request.height_mm, request.radius_mm, rows);

        report = "Imported " + std::to_string(rows.size()) + " rows of " + path + " into " +
                 request.out_path + "\n  columns read:";
        for (int k = 0; k < quantity_count; ++k)
            if (column[static_cast<std::size_t>(k)] >= 0)
                report += std::string(" ") + quantity_names[k] + "=\"" +
                          headings[static_cast<std::size_t>(column[static_cast<std::size_t>(k)])] + "\"";
        report += "\n  specimen: height " + shortest(request.height_mm) + " mm, radius " +
                  shortest(request.radius_mm) + " mm";
        report += column[u] < 0 && column[sigma1_eff] < 0 && column[sigma3_eff] < 0 && column[p_eff] < 0
                      ? "\n  no pore pressure: u = 0"
                      : "";
        if (request.back_pressure != ImportRequest::BackPressure::none)
            report +=
                "\n  back pressure " + shortest(back_pressure) + " kPa taken off u and the total stresses";
        report += "\n  first row: sigma3 " + shortest(rows.front().s3) + " kPa, u " +
                  shortest(rows.front().u) + " kPa; last axial strain " + shortest(rows.back().e1) + " %";
        report += column[epsv] >= 0 ? "\n  volumetric strain in column 4"
                                    : "\n  no volumetric strain (column 4 is 0)";
        report += "\n";
        return std::string();
    } catch (const KorvoError& error) {
        return error.what();
    }
}

namespace {

int import_usage() {
    std::fputs("usage: korvo --import TABLE OUT.exp.txt --height MM --radius MM\n"
               "                     [--back-pressure KPA|first] [--map QUANTITY=HEADING]...\n"
               "  TABLE: delimited text (blanks, tabs, commas or semicolons), first line the\n"
               "         column headings; lines without numbers (units) are skipped\n"
               "  QUANTITY: eps1 (axial strain, %), epsv (volumetric strain, %, compression\n"
               "         positive), q, p = (s1+2 s3)/3, p', sigma1, sigma3, sigma1', sigma3', u\n"
               "         (stresses in kPa, compression positive)\n"
               "  --back-pressure: taken off u and the total stresses (first: the first row's u)\n",
               stderr);
    return 2;
}

bool parse_real(const std::string& text, double& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

} // namespace

int run_import(int argc, char** argv) {
    ImportRequest request;
    std::vector<std::string> positional;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        const bool has_value = i + 1 < argc;
        if (word == "--help" || word == "-h") {
            import_usage();
            return 0;
        }
        if ((word == "--height" || word == "--radius") && has_value) {
            double& target = word == "--height" ? request.height_mm : request.radius_mm;
            if (!parse_real(argv[++i], target) || !(target > 0.0)) {
                std::fprintf(stderr, "korvo: --import: %s needs a positive number of mm, not \"%s\"\n",
                             word.c_str(), argv[i]);
                return import_usage();
            }
        } else if (word == "--back-pressure" && has_value) {
            const std::string value = argv[++i];
            if (value == "first") {
                request.back_pressure = ImportRequest::BackPressure::first;
            } else if (parse_real(value, request.back_pressure_kpa)) {
                request.back_pressure = ImportRequest::BackPressure::value;
            } else {
                std::fprintf(stderr, "korvo: --import: --back-pressure needs kPa or \"first\", not \"%s\"\n",
                             value.c_str());
                return import_usage();
            }
        } else if (word == "--map" && has_value) {
            const std::string value = argv[++i];
            const std::size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0 || equals + 1 == value.size()) {
                std::fprintf(stderr, "korvo: --import: --map needs QUANTITY=HEADING, not \"%s\"\n",
                             value.c_str());
                return import_usage();
            }
            request.maps.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else if (word.rfind("--", 0) == 0) {
            std::fprintf(stderr, "korvo: --import: unexpected or incomplete argument \"%s\"\n", word.c_str());
            return import_usage();
        } else {
            positional.push_back(word);
        }
    }
    if (positional.size() != 2 || !(request.height_mm > 0.0) || !(request.radius_mm > 0.0)) {
        std::fputs("korvo: --import needs TABLE, OUT.exp.txt, --height and --radius\n", stderr);
        return import_usage();
    }
    request.table_path = positional[0];
    request.out_path = positional[1];
    std::string report;
    const std::string error = import_table(request, report);
    if (!error.empty()) {
        std::fprintf(stderr, "korvo: %s\n", error.c_str());
        return 1;
    }
    std::fputs(report.c_str(), stdout);
    return 0;
}

} // namespace korvo
