/*
 * Builds the CSV text of two reports, the measured and simulated pairs and the identified
 * parameter values, then hands finished text to the file writer. The table builders return strings
 * and touch no file, so a caller picks a path, builds the text and passes both to
 * write_table_file. Numbers go through plain_decimal, which turns a non-finite value into an empty
 * cell, and free text goes through cell. Columns are tied to their headings by order alone, so a
 * heading and the code filling it must change together.
 */
#include "result_tables.h"

#include "korvo_error.h"
#include "oedometer_pairs.h"
#include "parameter_names.h"
#include "volumetric_strain.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace korvo {

// Indexed with the same i as parameter_names and parameter_short_names, so the order must match
// theirs. The array's size is fixed: a dropped entry shifts the units after it and leaves a null
// pointer at the end, which cell() cannot turn into a string.
const char* const parameter_units[max_parameters] = {
    "t/m3", // rho: the solver's self weight per volume is rho * 9.81 kN/m3
    "MPa", "-", "kPa", "deg", "kPa", "%", "%", "deg", "%", "%", "kPa", "%", "deg", "%", "kPa", "-", "deg",
    // The optional laws: m, p_ref, e0, e_max, e_min, Q, R, a_phi, a_psi; the cap's E_oed, K0nc, p_p0.
    "-", "kPa", "-", "-", "-", "-", "-", "deg", "deg", "MPa", "-", "kPa"};

namespace {

// A heading or text cell: quoted when it holds a comma, a quote or a line end.
std::string cell(const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        // An inner quote is doubled, so a"b is written as "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

std::string plain_decimal(double value) {
    if (!std::isfinite(value)) return std::string();
    // Zero has to leave here, because log10(0) is minus infinity and has no int value.
    if (value == 0.0) return "0";
    constexpr int significant = 7;
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    // 328.5 has magnitude 2, so it gets 4 decimals, prints as 328.5000 and is trimmed to 328.5.
    // 123456789 has magnitude 8, which would give -2, so it is raised to 0.
    int decimals = significant - 1 - magnitude;
    if (decimals < 0) decimals = 0;
    if (decimals > 20) decimals = 20;
    // Room for the largest double, which has 309 integer digits, with its sign.
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string out(text);
    // Zeros are dropped only behind a point; without this test 1200000000 would lose its integer
    // zeros.
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    // A tiny negative such as -1e-30 rounds to zero at 20 decimals and is trimmed to "-0".
    if (out == "-0") out = "0";
    return out;
}

// The test type picks the layout: three columns for an oedometer test, otherwise nine, or eleven
// with volumetric analysis. No pairs gives the heading line alone.
std::string best_fit_csv(const KorvoState& s, const ObjectiveResult& result) {
    if (s.lab_test == LabTest::oedometer) {
        std::string text =
            "axial stress s1 [kPa],measured axial strain e1 [%],simulated axial strain e1 [%]\n";
        for (int m = 0; m < result.pair_count; ++m) {
            const ResultPair& pair = result.pairs[static_cast<std::size_t>(m)];
            text += plain_decimal(measured_axial_stress(s, pair.experimental)) + ',' +
                    plain_decimal(oedometer_measured_strain(s, pair.experimental)) + ',' +
                    plain_decimal(oedometer_simulated_strain(s, pair.experimental, pair.simulated)) + '\n';
        }
        return text;
    }
    std::string text =
        "axial strain e1 [%],measured deviator q [kPa],simulated deviator q [kPa],"
        "measured stress ratio s1/s3 [-],simulated stress ratio s1/s3 [-],"
        "measured pore pressure u [kPa],simulated pore pressure u [kPa],"
        "measured effective stress ratio s1'/s3' [-],simulated effective stress ratio s1'/s3' [-]";
    if (s.VolumetricAnalysis) text += ",measured volumetric strain ev [%],simulated volumetric strain ev [%]";
    text += '\n';
    for (int m = 0; m < result.pair_count; ++m) {
        const ResultPair& pair = result.pairs[static_cast<std::size_t>(m)];
        const auto& exp = s.Data[static_cast<std::size_t>(pair.experimental)];
        const auto& sim = s.Results[static_cast<std::size_t>(pair.simulated)];
        // Same order as the heading: the strain, then measured before simulated for each quantity.
        // The strain comes from the measured row only.
        const double values[9] = {exp[5], exp[15], sim[8], exp[13], sim[9], exp[3], sim[6], exp[14], sim[10]};
        for (int i = 0; i < 9; ++i) {
            if (i > 0) text += ',';
            text += plain_decimal(values[i]);
        }
        if (s.VolumetricAnalysis)
            text += ',' + plain_decimal(exp[volumetric_column]) + ',' +
                    plain_decimal(s.SimulatedVolumetric[static_cast<std::size_t>(pair.simulated)]);
        text += '\n';
    }
    return text;
}

std::string best_fit_csv_path(const std::string& table_path) {
    const std::string txt = ".txt";
    // The strict comparison means a path that is just ".txt" becomes ".txt.csv" and not ".csv".
    if (table_path.size() > txt.size() &&
        table_path.compare(table_path.size() - txt.size(), txt.size(), txt) == 0)
        return table_path.substr(0, table_path.size() - txt.size()) + ".csv";
    return table_path + ".csv";
}

std::string identified_values_csv(const double* values, const std::vector<std::pair<double, double>>& ranges,
                                  const IdentifiabilityReport* identifiability) {
    std::string text = "parameter,meaning,unit,value,search minimum,search maximum,free,standard error,"
                       "standard error [% of range],spread of the starts [% of range],verdict,remarks\n";
    // The GA file's variables: the 18, and the optional laws' where it has them.
    const int count = std::clamp(static_cast<int>(ranges.size()), material_values, max_parameters);
    for (int i = 0; i < count; ++i) {
        const std::string long_name = parameter_names[i];
        // Splits a name of the form "ab (cde)": open is 2, so the meaning starts at 4 and runs for
        // 8 - 2 - 3 = 3 characters, leaving out the closing bracket.
        const std::size_t open = long_name.find(" (");
        const std::string meaning =
            open == std::string::npos ? long_name : long_name.substr(open + 2, long_name.size() - open - 3);
        const bool has_range = static_cast<std::size_t>(i) < ranges.size();
        const bool free = has_range && ranges[static_cast<std::size_t>(i)].second >
                                           ranges[static_cast<std::size_t>(i)].first;
        text += cell(parameter_short_names[i]) + ',' + cell(meaning) + ',' + cell(parameter_units[i]) + ',' +
                plain_decimal(values[i]) + ',' +
                (has_range ? plain_decimal(ranges[static_cast<std::size_t>(i)].first) : std::string()) + ',' +
                (has_range ? plain_decimal(ranges[static_cast<std::size_t>(i)].second) : std::string()) +
                ',' + (free ? "yes" : "no");
        const ParameterFinding* finding = nullptr;
        if (identifiability != nullptr)
            for (const ParameterFinding& f : identifiability->parameters)
                if (f.name == parameter_short_names[i]) finding = &f;
        if (finding != nullptr) {
            std::string remarks;
            if (finding->at_bound) remarks += "at a bound of the search range; ";
            if (!finding->note.empty()) remarks += finding->note + "; ";
            // Each remark ends in "; ", so the last separator is cut off.
            if (remarks.size() >= 2) remarks.resize(remarks.size() - 2);
            text +=
                ',' + plain_decimal(finding->std_error) + ',' + plain_decimal(finding->percent_of_range) +
                ',' +
                (finding->spread_percent >= 0.0 ? plain_decimal(finding->spread_percent) : std::string()) +
                ',' + cell(verdict_name(finding->verdict)) + ',' + cell(remarks);
        } else {
            // Five empty cells keep the row at the heading's twelve columns.
            text += ",,,,,";
        }
        text += '\n';
    }
    return text;
}

void write_table_file(const std::string& path, const std::string& text) {
    replace_file_text(path, text, "write the table");
}

} // namespace korvo
