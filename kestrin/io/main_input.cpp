#include "io/main_input.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "io/console_problems.h"
#include "material/compression_cap.h"
#include "material/stiffness_law.h"
#include "model/model_store.h"
#include "text_scanner.h"

namespace kestrin {

namespace {

// Column of the material line (after the set number) -> field and the factor
// applied on reading: the modulus is entered in thousands of the stress unit,
// the hardening thresholds in percent of the hardening parameter.
struct material_column {
    int field;
    double factor;
};
constexpr material_column material_columns[material_field_count] = {
    {mat_rho, 1.0},  {mat_E, 1000.0}, {mat_nu, 1.0},   {mat_Kw, 1.0},   {mat_phi0, 1.0}, {mat_c0, 1.0},
    {mat_kf1, 0.01}, {mat_kf2, 0.01}, {mat_phip, 1.0}, {mat_kc1, 0.01}, {mat_kc2, 0.01}, {mat_cp, 1.0},
    {mat_kf3, 0.01}, {mat_phir, 1.0}, {mat_kc3, 0.01}, {mat_cr, 1.0},   {mat_psif, 1.0}, {mat_psir, 1.0},
    {mat_m, 1.0},    {mat_pref, 1.0}, {mat_e0, 1.0},   {mat_emax, 1.0}, {mat_emin, 1.0}, {mat_Q, 1.0},
    {mat_R, 1.0},    {mat_aphi, 1.0}, {mat_apsi, 1.0}, {mat_Eoed, 1000.0}, {mat_K0nc, 1.0}, {mat_pp0, 1.0}};

// The optional values: 19 the stiffness exponent, 20 its reference stress,
// 21 to 27 the state law, given all together or not at all (e0 = 0: off),
// 28 to 30 the compression cap (material/compression_cap.h).
constexpr int stiffness_values_end = mat_pref + 1;
constexpr int state_law_values_end = mat_apsi + 1;

// Reading state of one file: the first failure is recorded and every later
// read is skipped, so the caller checks once per section.
struct input_reader {
    textio::TextScanner& in;
    const char* file_name;
    bool failed = false;

    void labels(int count) {
        for (int i = 0; i < count && !failed; ++i) {
            if (in.skip_word() != textio::Scan::ok) fail("label word");
        }
    }
    void real(double& out, const char* what) {
        if (failed) return;
        if (in.read_double(out) != textio::Scan::ok) fail(what);
    }
    void integer(int& out, const char* what) {
        if (failed) return;
        long long v = 0;
        if (in.read_integer(v) != textio::Scan::ok) {
            fail(what);
            return;
        }
        out = v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
    }
    void fail(const char* what) {
        failed = true;
        set_read_problem("%s: line %d: %s expected but %s found.", file_name, in.line(), what,
                         in.at_end() ? "end of file" : "other text");
    }
};

bool read_tag(std::FILE* f) {
    // The first word, compared whole: "FT09" and nothing more.
    char tag[8] = {};
    if (std::fscanf(f, "%7s", tag) != 1) return false;
    return std::strcmp(tag, "FT09") == 0;
}

bool read_material_lines(input_reader& r, int count) {
    for (int line = 0; line < count; ++line) {
        int set = 0;
        r.integer(set, "material set number");
        if (r.failed) return false;
        if (set < 0 || set >= max_material_sets) {
            set_read_problem("%s: line %d: material set number %d outside 0..%d.", r.file_name, r.in.line(),
                             set, max_material_sets - 1);
            return false;
        }
        // 18 values, then the optional ones up to the line's end.
        double line_values[material_field_count];
        int count = 0;
        for (; count < material_line_values; ++count) r.real(line_values[count], "material value");
        while (!r.failed && !r.in.at_line_end()) {
            if (count == material_field_count) {
                set_read_problem("%s: line %d: material set %d has more than %d values.", r.file_name,
                                 r.in.line(), set, material_field_count);
                return false;
            }
            r.real(line_values[count++], "material value");
        }
        if (r.failed) return false;
        if (!material_from_line(line_values, count, set, r.file_name, model.materials[set])) return false;
        model.material_defined[set] = true;
    }
    return true;
}

bool read_monitored_nodes(input_reader& r) {
    int count = 0;
    r.integer(count, "number of monitored nodes");
    if (r.failed) return false;
    if (count > max_monitor_nodes) {
        set_read_problem("%s: line %d: %d monitored nodes, at most %d.", r.file_name, r.in.line(), count,
                         max_monitor_nodes);
        return false;
    }
    model.monitor_count = count > 0 ? count : 0;
    for (int i = 0; i < model.monitor_count; ++i) {
        int node = 0;
        r.integer(node, "monitored node number");
        if (r.failed) return false;
        if (node < 0 || node >= max_nodes) {
            set_read_problem("%s: line %d: monitored node %d outside 0..%d.", r.file_name, r.in.line(), node,
                             max_nodes - 1);
            return false;
        }
        model.monitor_nodes[i] = node;
    }
    return true;
}

// Settings without which a run means nothing: a finite load step and a final
// load factor above 0 (the stage takes LoadEnd / dLoad increments) and a
// strength reduction factor above 0 (strengths are divided by it). The
// increments are counted in an int: a stage of more increments than that
// (an infinite LoadEnd among them) would never end, since the load factor
// stops growing once dLoad falls below its rounding step.
bool settings_usable(const char* file_name) {
    const run_settings& s = model.settings;
    if (!(s.dLoad > 0.0)) {
        set_read_problem("%s: load step dLoad %g must be above 0.", file_name, s.dLoad);
        return false;
    }
    if (!std::isfinite(s.dLoad)) {
        set_read_problem("%s: load step dLoad %g must be a finite number.", file_name, s.dLoad);
        return false;
    }
    if (!(s.LoadEnd > 0.0)) {
        set_read_problem("%s: final load factor LoadEnd %g must be above 0.", file_name, s.LoadEnd);
        return false;
    }
    if (!(s.LoadEnd / s.dLoad < static_cast<double>(INT_MAX))) {
        set_read_problem("%s: LoadEnd %g / dLoad %g asks for more load increments than a stage counts (%d).",
                         file_name, s.LoadEnd, s.dLoad, INT_MAX);
        return false;
    }
    if (!(s.RedFactor > 0.0)) {
        set_read_problem("%s: reduction factor RedFactor %g must be above 0.", file_name, s.RedFactor);
        return false;
    }
    return true;
}

int read_sections(input_reader& r) {
    run_settings& s = model.settings;
    int set_count = 0;
    r.labels(2 + 2);
    r.integer(set_count, "number of material sets");
    r.integer(s.MatIdent, "material identification mode");
    r.labels(1 + material_line_values);
    // The heading may name optional columns after the 18.
    while (!r.failed && !r.in.at_line_end()) r.labels(1);
    if (r.failed) return 0;
    if (set_count > 0 && !read_material_lines(r, set_count)) return 0;

    r.labels(2 + 4);
    r.real(s.dLoad, "dLoad");
    r.real(s.LoadEnd, "LoadEnd");
    r.integer(s.AutoStep, "AutoStep");
    r.real(s.RedFactor, "RedFactor");

    r.labels(2 + 7);
    r.real(s.ViolCrit, "ViolCrit");
    r.real(s.CritLimit, "CritLimit");
    r.real(s.SStol, "SStol");
    r.integer(s.SSmax, "SSmax");
    r.real(s.ErrTol, "ErrTol");
    r.integer(s.ITmax, "ITmax");
    r.real(s.OverRelax, "OverRelax");

    r.labels(4);
    r.real(s.CollapseErr, "CollapseErr");
    r.integer(s.DEPuse, "DEPuse");
    r.integer(s.ViscoFlag, "ViscoFlag");
    r.integer(s.VpStepOpt, "VpStepOpt");

    r.labels(2 + 2);
    if (r.failed || !read_monitored_nodes(r)) return 0;

    r.labels(2 + 3);
    r.real(s.ConsStress, "ConsStress");
    r.real(s.PoreP0, "PoreP0");
    r.integer(s.TriaxOut, "TriaxOut");
    if (r.failed || !settings_usable(r.file_name)) return 0;
    return set_count;
}

// The stiffness law needs 0 <= m <= 1 (beyond 1 the law's closed form
// reaches an infinite stress at a finite strain) and p_ref above 0; the
// state law (e0 not 0) void ratios with e_max above e_min >= 0 and e0 above 0.
bool optional_values_usable(const material_record& v, int set, const char* source) {
    if (!(v[mat_m] >= 0.0 && v[mat_m] <= 1.0)) {
        set_read_problem("%s: material set %d: stiffness exponent m %g outside 0..1.", source, set, v[mat_m]);
        return false;
    }
    if (!(v[mat_pref] > 0.0)) {
        set_read_problem("%s: material set %d: reference stress p_ref %g must be above 0.", source, set,
                         v[mat_pref]);
        return false;
    }
    if (const char* problem = cap_values_problem(v); problem != nullptr) {
        set_read_problem("%s: material set %d: %s.", source, set, problem);
        return false;
    }
    if (v[mat_e0] == 0.0) return true; // no state law
    if (!(v[mat_e0] > 0.0 && v[mat_emin] >= 0.0 && v[mat_emax] > v[mat_emin])) {
        set_read_problem("%s: material set %d: the state law needs e0 > 0 and e_max > e_min >= 0, but e0 %g, "
                         "e_max %g, e_min %g.",
                         source, set, v[mat_e0], v[mat_emax], v[mat_emin]);
        return false;
    }
    return true;
}

} // namespace

bool material_from_line(const double* line_values, int count, int set, const char* source,
                        material_record& out) {
    if (count < material_line_values || count > material_field_count) {
        set_read_problem("%s: material set %d: %d values, expected %d to %d.", source, set, count,
                         material_line_values, material_field_count);
        return false;
    }
    if (count > stiffness_values_end && count < state_law_values_end) {
        set_read_problem("%s: material set %d: %d values; the state law needs all of values %d to %d "
                         "(e0 e_max e_min Q R a_phi a_psi).",
                         source, set, count, stiffness_values_end + 1, state_law_values_end);
        return false;
    }
    material_record values{};
    values[mat_pref] = default_reference_stress;
    for (int column = 0; column < count; ++column) {
        const material_column& c = material_columns[column];
        values[c.field] = line_values[column] * c.factor;
    }
    // "nan" and "inf" read as numbers, but no material behaves so: the
    // stiffness would not be a number and the run would end without results.
    for (int column = 0; column < count; ++column) {
        if (!std::isfinite(values[material_columns[column].field])) {
            set_read_problem("%s: material set %d: value %d of %d is not a finite number.", source, set,
                             column + 1, count);
            return false;
        }
    }
    out = values;
    const double nu = values[mat_nu];
    // Elasticity needs -1 < nu < 0.5: at 0.5 the bulk modulus is infinite.
    if (!(nu > -1.0 && nu < 0.5)) {
        set_read_problem("%s: material set %d: Poisson's ratio %g outside (-1, 0.5).", source, set, nu);
        return false;
    }
    return optional_values_usable(values, set, source);
}

double material_line_value(const material_record& record, int column) {
    const material_column& c = material_columns[column];
    return record[c.field] / c.factor;
}

int read_main_input(const char* file_name) {
    clear_read_problem();
    // Sets that the file does not define are all-zero records.
    for (material_record& m : model.materials) m = material_record{};
    for (bool& defined : model.material_defined) defined = false;

    std::FILE* f = std::fopen(file_name, "r");
    if (f == nullptr) {
        set_read_problem("Cannot open main input file %s.", file_name);
        return 0;
    }
    if (!read_tag(f)) {
        set_read_problem("%s: the first word must be FT09.", file_name);
        std::fclose(f);
        return 0;
    }
    textio::TextScanner scanner(f);
    input_reader reader{scanner, file_name};
    const int result = read_sections(reader);
    std::fclose(f);
    return result;
}

} // namespace kestrin
