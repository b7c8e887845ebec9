#include "simulated_results.h"

#include "korvo_error.h"
#include "line_reader.h"
#include "number_text.h"
#include "oedometer_pairs.h"
#include "result_tables.h"
#include "text_scanner.h"
#include "volumetric_strain.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace korvo {

namespace {

constexpr int values_per_point = 5;

// Relative distance within which a simulated strain counts as the measured
// one: the solver's strain 4.1000000000000005 % is the measured 4.1 %.
constexpr double strain_match_tolerance = 1e-9;

} // namespace

bool reaches_strain(double measured, double simulated) {
    if (measured >= simulated) return true;
    return simulated - measured <=
           strain_match_tolerance * std::fmax(std::fabs(measured), std::fabs(simulated));
}

void derive_result_columns(ResultRow& row, double h) {
    const double s3 = row[2];
    const double s1 = row[3];
    const double u = row[6];
    row[7] = row[1] / (-h / 1000.0) * 100.0;
    row[8] = s1 - s3;
    row[9] = s1 / s3;
    row[10] = (s1 - u) / (s3 - u);
    row[11] = (s1 + s3) / 2.0;
    row[12] = (s1 - s3) / 2.0;
    row[13] = (s1 + s3 - 2.0 * u) / 2.0;
}

bool triax_record_to_row(const double* record, int count, double h, ResultRow& row) {
    if (count < 1 + values_per_point || count > max_triax_record || (count - 1) % values_per_point != 0)
        return false;
    row.fill(0.0);
    row[1] = record[0];
    const int points = (count - 1) / values_per_point;
    for (int p = 0; p < points; ++p)
        for (int c = 0; c < values_per_point; ++c)
            row[static_cast<std::size_t>(2 + c)] += record[1 + p * values_per_point + c];
    // Compression is negative in the solver; "+ 0.0" keeps a zero mean from printing as "-0".
    for (int c = 2; c <= 6; ++c)
        row[static_cast<std::size_t>(c)] =
            row[static_cast<std::size_t>(c)] / -static_cast<double>(points) + 0.0;
    derive_result_columns(row, h);
    return true;
}

void read_triax_table(KorvoState& s, std::FILE* triax, const std::string& triax_path) {
    textio::TextScanner scan(triax);
    scan.skip_line(); // column heads
    int n = 0;
    double record[max_triax_record];
    for (;;) {
        const int line = scan.line();
        int count = 0;
        const LineRead read = read_number_line(scan, record, max_triax_record, count);
        if (read == LineRead::end) break;
        if (read == LineRead::not_number) fail_at(triax_path, line, "a value is not a number");
        if (count == 0 && read == LineRead::numbers) continue;
        if (n == max_result_rows)
            fail_at(triax_path, line, "more than " + std::to_string(max_result_rows) + " result rows");
        if (read == LineRead::too_many ||
            !triax_record_to_row(record, count, s.h, s.Results[static_cast<std::size_t>(n + 1)]))
            fail_at(triax_path, line,
                    "expected 1 + 5 x (1 to 9 stress points) numbers, found " + std::to_string(count) +
                        (read == LineRead::too_many ? " or more" : ""));
        ++n;
    }
    s.maxResults = n;
}

void read_control_count(KorvoState& s, std::FILE* control, const std::string& control_path) {
    textio::TextScanner scan(control);
    scan.skip_line();
    long long iterations = 0;
    if (scan.read_integer(iterations) != textio::Scan::ok)
        fail_at(control_path, 2, "expected the number of iterations");
    if (iterations < 0) iterations = 0;
    if (iterations > 65535) iterations = 65535;
    s.ITR = static_cast<int>(iterations);
}

void read_solver_results(KorvoState& s, const std::string& triax_path, const std::string& control_path) {
    {
        OpenFile file(triax_path, "r");
        read_triax_table(s, open_for_reading(file, triax_path), triax_path);
    }
    OpenFile file(control_path, "r");
    read_control_count(s, open_for_reading(file, control_path), control_path);
}

int MeasuredRowSearch::first_reaching(double simulated) {
    // Whether a measured strain reaches a simulated one is monotone in the
    // simulated strain: a row that did not reach a smaller one does not reach
    // a larger one, so the search goes on from the row found last. A smaller
    // strain (an unloading step) searches from the first row again. An
    // extension test's strains fall: the same rule on their magnitudes.
    const double strain = sign_ * simulated;
    if (!(strain >= last_strain_)) row_ = 1;
    last_strain_ = strain;
    while (row_ <= state_.maxData &&
           !reaches_strain(sign_ * state_.Data[static_cast<std::size_t>(row_)][5], strain))
        ++row_;
    return row_;
}

namespace {

// An oedometer test: every measured row at or above the simulation's start
// beside the simulated step that spans its sigma1 on its branch; the axial
// strain alone is scored. A measured row that the simulation does not reach
// fails the run: a specimen that stopped early must not score better.
ObjectiveResult oedometer_objective(const KorvoState& s) {
    ObjectiveResult result;
    result.scored = true;
    double sum = 0.0;
    for (int j = 1; j <= s.maxData; ++j) {
        const int g = oedometer_partner(s, j);
        if (g < 0) continue;
        if (g == 0 || result.pair_count == max_pairs) {
            result.scored = false;
            result.pair_count = 0;
            return result;
        }
        const double difference = oedometer_simulated_strain(s, j, g) - oedometer_measured_strain(s, j);
        sum += difference * difference;
        result.pairs[static_cast<std::size_t>(result.pair_count)] = {j, g};
        ++result.pair_count;
    }
    if (result.pair_count == 0) {
        result.scored = false;
        return result;
    }
    const double objective = std::sqrt(sum) / result.pair_count;
    if (!std::isfinite(objective)) {
        result.non_finite = true;
        return result;
    }
    result.objective = objective > 0.0 ? 1.0 / objective : 1.0;
    return result;
}

} // namespace

ObjectiveResult compute_objective(const KorvoState& s) {
    ObjectiveResult result;
    if (!(s.ITR < s.ITRmax && s.maxResults > 0)) return result;
    if (s.lab_test == LabTest::oedometer) return oedometer_objective(s);
    result.scored = true;
    const double volumetric_factor = s.VolumetricAnalysis ? volumetric_weight(s) : 0.0;
    double sum = 0.0;
    MeasuredRowSearch search(s);
    for (int g = 1; g <= s.maxResults; ++g) {
        const auto& sim = s.Results[static_cast<std::size_t>(g)];
        const int j = search.first_reaching(sim[7]);
        if (j > s.maxData) continue;
        const auto& exp = s.Data[static_cast<std::size_t>(j)];
        auto square = [](double x) { return x * x; };
        sum += square(sim[8] - exp[15]);
        if (!s.EffectiveAnalysis) {
            sum += square(sim[9] - exp[13]);
        } else {
            sum += square(sim[6] - exp[3]);
            sum += square(sim[10] - exp[14]);
        }
        if (s.VolumetricAnalysis)
            sum += square(volumetric_factor *
                          (s.SimulatedVolumetric[static_cast<std::size_t>(g)] - exp[volumetric_column]));
        result.pairs[static_cast<std::size_t>(result.pair_count)] = {j, g};
        ++result.pair_count;
    }
    const double quantities = (s.EffectiveAnalysis ? 3.0 : 2.0) + (s.VolumetricAnalysis ? 1.0 : 0.0);
    double objective = std::sqrt(sum) / (quantities * s.maxResults);
    if (!std::isfinite(objective)) {
        // A non-finite simulated value (a zero confining stress in a ratio,
        // a diverged run) is a failed simulation, not a perfect fit.
        result.non_finite = true;
        result.objective = 0.0;
        return result;
    }
    result.objective = objective > 0.0 ? 1.0 / objective : 1.0;
    return result;
}

namespace {

// An oedometer test's table: sigma1 of the measured row, measured and
// simulated axial strain.
std::string oedometer_fit_table(const KorvoState& s, const ObjectiveResult& result) {
    std::string text = "          s1       Exp:e1       FEM:e1\n";
    for (int m = 0; m < result.pair_count; ++m) {
        const ResultPair& pair = result.pairs[static_cast<std::size_t>(m)];
        const double values[3] = {measured_axial_stress(s, pair.experimental),
                                  oedometer_measured_strain(s, pair.experimental),
                                  oedometer_simulated_strain(s, pair.experimental, pair.simulated)};
        for (int i = 0; i < 3; ++i) {
            if (i > 0) text += ' ';
            text += exponent(values[i], 12, 4);
        }
        text += '\n';
    }
    return text;
}

} // namespace

std::string best_fit_table(const KorvoState& s, const ObjectiveResult& result) {
    if (s.lab_test == LabTest::oedometer) return oedometer_fit_table(s, result);
    static const char* const heads[] = {"e1",    "\tExp:s1-s3", "\tFEM:s1-s3", "\tExp:s1/s3", "\tFEM:s1/s3",
                                        "Exp:u", "FEM:u",       "Exp:s1e/s3e", "FEM:s1e/s3e"};
    std::string text;
    for (int i = 0; i < 9; ++i) {
        std::string head = heads[i];
        if (head.size() < 12) head.insert(0, 12 - head.size(), ' ');
        if (i > 0) text += ' ';
        text += head;
    }
    if (s.VolumetricAnalysis) text += "       Exp:ev       FEM:ev"; // a blank, then 12 wide each
    text += '\n';
    for (int m = 0; m < result.pair_count; ++m) {
        const auto& exp =
            s.Data[static_cast<std::size_t>(result.pairs[static_cast<std::size_t>(m)].experimental)];
        const auto& sim =
            s.Results[static_cast<std::size_t>(result.pairs[static_cast<std::size_t>(m)].simulated)];
        const double values[9] = {exp[5], exp[15], sim[8], exp[13], sim[9], exp[3], sim[6], exp[14], sim[10]};
        for (int i = 0; i < 9; ++i) {
            if (i > 0) text += ' ';
            text += exponent(values[i], 12, 4);
        }
        if (s.VolumetricAnalysis) {
            const int g = result.pairs[static_cast<std::size_t>(m)].simulated;
            text += ' ' + exponent(exp[volumetric_column], 12, 4) + ' ' +
                    exponent(s.SimulatedVolumetric[static_cast<std::size_t>(g)], 12, 4);
        }
        text += '\n';
    }
    return text;
}

void write_best_fit_table(const KorvoState& s, const ObjectiveResult& result, const std::string& path) {
    const std::string text = best_fit_table(s, result);
    replace_file_text(path, text, "write the best-fit table");
    write_table_file(best_fit_csv_path(path), best_fit_csv(s, result));
}

std::string objective_caption(double objective) {
    return fixed_significant(objective, 8, 3);
}

} // namespace korvo
