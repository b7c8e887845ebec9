// Result, monitor and post-processing files. Every real is written with "%E"
// and a three-digit exponent (textio::format_e3, through real_text_cache); the
// separators and line layout are those that the coordinator and the user's
// scripts read back.
#include "io/result_writers.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "elements/element_kinds.h"
#include "io/console_problems.h"
#include "io/real_text_cache.h"
#include "io/rewrite_file.h"
#include "io/run_files.h"
#include "model/model_store.h"
#include "number_format.h"

namespace kestrin {

namespace {

std::FILE* open_or_report(const char* file_name, const char* mode) {
    std::FILE* f = std::fopen(file_name, mode);
    if (f == nullptr) report_unwritable(file_name);
    return f;
}

// A lean run appends to the same files (triaxial table, the monitored
// nodes' files) after every step: it keeps them open until the end of the stage
// instead of opening and closing them a hundred times. The bytes are the
// same; only the moment they reach the file differs.
struct kept_stream {
    char name[max_path + 32];
    std::FILE* f;
};
kept_stream kept_streams[1 + max_monitor_nodes];

std::FILE* open_appended(const char* file_name) {
    if (!model.lean_output) return open_or_report(file_name, "at");
    kept_stream* free_slot = nullptr;
    for (kept_stream& k : kept_streams) {
        if (k.f != nullptr && std::strcmp(k.name, file_name) == 0) return k.f;
        if (k.f == nullptr && free_slot == nullptr) free_slot = &k;
    }
    std::FILE* f = open_or_report(file_name, "at");
    if (f != nullptr && free_slot != nullptr && std::strlen(file_name) < sizeof free_slot->name) {
        std::strcpy(free_slot->name, file_name);
        free_slot->f = f;
    }
    return f;
}
void finish_appended(std::FILE* f) {
    for (const kept_stream& k : kept_streams)
        if (k.f == f) return;
    std::fclose(f);
}
void close_kept_stream(const char* file_name) {
    for (kept_stream& k : kept_streams) {
        if (k.f == nullptr || std::strcmp(k.name, file_name) != 0) continue;
        if (std::fclose(k.f) != 0) report_unwritable(k.name);
        k.f = nullptr;
    }
}

// The control count of a lean run, written once at the end of the stage.
struct noted_control {
    bool noted;
    char name[max_path];
    long iterations;
};
noted_control control_of_stage;

// Files written whole ("wt" in effect) go through rewrite_file.h, so the
// truncation a rewrite would otherwise cost never reaches the file system.
std::FILE* open_rewritten(const char* file_name) {
    close_kept_stream(file_name); // what a lean run appended goes first
    std::FILE* f = open_rewrite(file_name);
    if (f == nullptr) report_unwritable(file_name);
    return f;
}
void finish_rewritten(std::FILE* f, const char* file_name) {
    if (!close_rewrite(f, file_name)) report_unwritable(file_name);
}

// The text of one file of a served run, in a fixed store: a table row holds
// about 800 characters and a monitor line about 380, and a stage takes at
// most a few hundred steps, so the capacities leave room for several
// thousand steps. What does not fit is marked, never written past the store.
struct memory_text {
    char* text;
    std::size_t capacity;
    std::size_t length;
    bool overflow;

    void clear() {
        length = 0;
        overflow = false;
    }
    void append(const char* s, std::size_t n) {
        if (n > capacity - length) {
            overflow = true;
            n = capacity - length;
        }
        if (n == 0) return;
        std::memcpy(text + length, s, n);
        length += n;
    }
};

constexpr std::size_t served_table_capacity = std::size_t{1} << 21;
constexpr std::size_t served_monitor_capacity = std::size_t{1} << 20;
constexpr std::size_t served_control_capacity = 64;
char served_table_text[served_table_capacity];
char served_control_text[served_control_capacity];
char served_monitor_texts[max_nodes][served_monitor_capacity];
memory_text served_table_store{served_table_text, served_table_capacity, 0, false};
memory_text served_control_store{served_control_text, served_control_capacity, 0, false};
memory_text served_monitor_stores[max_nodes];

// Text of a file, going to the file itself or to its served store; the
// bytes are the same either way.
class text_out {
  public:
    explicit text_out(std::FILE* f) : f_(f) {}
    explicit text_out(memory_text& m) : m_(&m) {}
    void put(const char* s) { put_n(s, std::strlen(s)); }
    void put_n(const char* s, std::size_t n) {
        if (f_ != nullptr)
            std::fwrite(s, 1, n, f_);
        else
            m_->append(s, n);
    }
    void real(double v, int width = 0, int precision = 6) {
        if (f_ != nullptr) {
            write_real(f_, v, width, precision);
            return;
        }
        char text[textio::e3_capacity];
        put_n(text, static_cast<std::size_t>(real_text_of(text, sizeof text, v, width, precision)));
    }
    // The text of a real for this destination. A served store holds the
    // step's results, which change at every step: remembering their texts
    // would cost more than it saves, so they are formed afresh (the same
    // bytes either way).
    int real_text_of(char* text, std::size_t cap, double v, int width = 0, int precision = 6) const {
        return m_ != nullptr ? fresh_real_text(text, cap, v, width, precision)
                             : real_text(text, cap, v, width, precision);
    }
    void format(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        char text[256];
        va_list args;
        va_start(args, fmt);
        const int n = std::vsnprintf(text, sizeof text, fmt, args);
        va_end(args);
        if (n > 0)
            put_n(text,
                  static_cast<std::size_t>(n) < sizeof text ? static_cast<std::size_t>(n) : sizeof text - 1);
    }

  private:
    std::FILE* f_ = nullptr;
    memory_text* m_ = nullptr;
};

void put(std::FILE* f, const char* text) {
    std::fputs(text, f);
}
void put_e(std::FILE* f, double v, int width = 0, int precision = 6) {
    write_real(f, v, width, precision);
}

// Reals separated by two blanks, followed by `tail` after the last one. The
// text is gathered and handed to the stream in one piece: a report line
// holds up to 17 reals, and a stream call per real and per blank pair cost
// more than composing the line.
void put_e_list(std::FILE* f, const double* values, int count, const char* tail) {
    char line[1024];
    std::size_t used = 0;
    for (int i = 0; i < count; ++i) {
        if (used + textio::e3_capacity + 2 > sizeof line) {
            std::fwrite(line, 1, used, f);
            used = 0;
        }
        used += static_cast<std::size_t>(real_text(line + used, sizeof line - used, values[i]));
        if (i + 1 < count) {
            std::memcpy(line + used, "  ", 2);
            used += 2;
        }
    }
    std::fwrite(line, 1, used, f);
    put(f, tail);
}

bool is_node(int n) {
    return n >= 0 && n < max_nodes;
}

// Gauss points of an element as recorded in its type; never beyond the slots.
int gauss_points_of(const element_record& el) {
    const int g = kind_gauss_count(el.type);
    return g < 0 ? 0 : (g > max_gauss_points ? max_gauss_points : g);
}

int nodes_of(const element_record& el) {
    const int n = kind_node_count(el.type);
    return n < 0 ? 0 : (n > max_element_nodes ? max_element_nodes : n);
}

int element_total() {
    return model.element_count < 0
               ? 0
               : (model.element_count > max_elements ? max_elements : model.element_count);
}

int node_total() {
    return model.node_count < 0 ? 0 : (model.node_count > max_nodes ? max_nodes : model.node_count);
}

} // namespace

void write_control(const char* file_name, long iterations) {
    if (model.lean_output && std::strlen(file_name) < sizeof control_of_stage.name) {
        control_of_stage.noted = true;
        std::strcpy(control_of_stage.name, file_name);
        control_of_stage.iterations = iterations;
        return;
    }
    std::FILE* f = open_rewritten(file_name);
    if (f == nullptr) return;
    std::fprintf(f, "Increment calculated.\n%ld\n", iterations);
    finish_rewritten(f, file_name);
}

void write_increment_report(const char* file_name) {
    // Always a new file: the run removed the old reports at its start, so
    // opening with truncation costs nothing here (and saves a second open).
    std::FILE* f = open_or_report(file_name, "wt");
    if (f == nullptr) return;

    std::fprintf(f, "%d  ", model.node_count);
    put_e(f, model.settings.CritLimit);
    put(f, "\n");
    for (int n = 0; n < node_total(); ++n) {
        const double values[8] = {model.node_xy[n][0],    model.node_xy[n][1],   model.u_act[2 * n],
                                  model.u_act[2 * n + 1], model.u_inc[2 * n],    model.u_inc[2 * n + 1],
                                  model.u_ela[2 * n],     model.u_ela[2 * n + 1]};
        std::fprintf(f, "%d  ", n + 1);
        put_e_list(f, values, 8, "\n");
    }

    // The material columns in the order of the main input's material line.
    static constexpr int material_columns[17] = {mat_E,    mat_nu,   mat_Kw,  mat_phi0, mat_c0,  mat_kf1,
                                                 mat_kf2,  mat_phip, mat_kc1, mat_kc2,  mat_cp,  mat_kf3,
                                                 mat_phir, mat_kc3,  mat_cr,  mat_psif, mat_psir};
    std::fprintf(f, "%d\n", model.element_count);
    for (int e = 0; e < element_total(); ++e) {
        const element_record& el = model.elements[e];
        std::fprintf(f, "%d  %d  ", e + 1, el.type);
        double material[17];
        for (int i = 0; i < 17; ++i) material[i] = el.mat[material_columns[i]];
        put_e_list(f, material, 17, "\n");

        const int n_nodes = nodes_of(el);
        for (int k = 0; k < n_nodes; ++k) std::fprintf(f, k + 1 < n_nodes ? "%d  " : "%d\n", el.nodes[k] + 1);

        for (int g = 0; g < gauss_points_of(el); ++g) {
            put_e_list(f, el.gp_xy[g], 2, "  ");
            std::fprintf(f, "%d\n", el.gp_plastic[g]);

            put_e_list(f, el.gp_strain[g], 3, "  ");
            put_e_list(f, el.gp_dstrain[g], 3, "  ");
            put_e_list(f, el.gp_vp_strain[g], 3, "\n");

            put_e_list(f, el.gp_stress[g], 4, "  ");
            put_e(f, el.gp_yield_value[g]);
            put(f, "  ");
            put_e_list(f, el.gp_dstress[g], 4, "  ");
            put_e_list(f, el.gp_vp_stress[g], 4, "\n");

            const double pore_and_hardening[2] = {el.gp_pore_pressure[g], el.gp_hardening[g]};
            put_e_list(f, pore_and_hardening, 2, "\n");
        }
    }
    std::fclose(f);
}

namespace {

void write_triax_text(text_out& out, bool header) {
    if (header) {
        // The header always names nine points, whatever the first element's kind.
        out.put("               dz         sig_r[1]         sig_z[1]");
        out.put("        tau_rz[1]         sig_t[1]             u[1]");
        for (int p = 2; p <= 9; ++p) {
            out.format("         sig_r[%d]         sig_z[%d]", p, p);
            out.format("        tau_rz[%d]         sig_t[%d]             u[%d]", p, p, p);
        }
        out.put("\n");
    }

    // Axial displacement of the first monitored node, then the stress state and
    // pore pressure of each Gauss point of the first element.
    // The row is composed in one piece and handed on once.
    char row[2 + (1 + 5 * max_gauss_points) * (2 + textio::e3_capacity)];
    std::size_t used = 0;
    const auto put_real = [&](double v) {
        std::memcpy(row + used, "  ", 2);
        used += 2;
        used += static_cast<std::size_t>(out.real_text_of(row + used, sizeof row - used, v, 15));
    };
    const int node = model.monitor_nodes[0];
    put_real(is_node(node) ? model.u_act[2 * node + 1] : 0.0);
    const element_record& el = model.elements[0];
    for (int g = 0; g < gauss_points_of(el); ++g) {
        const double values[5] = {el.gp_stress[g][0], el.gp_stress[g][1], el.gp_stress[g][2],
                                  el.gp_stress[g][3], el.gp_pore_pressure[g]};
        for (double v : values) put_real(v);
    }
    row[used++] = '\n';
    out.put_n(row, used);
}

} // namespace

void write_triax(const char* file_name, int mode) {
    if (model.settings.TriaxOut == 0) return;
    if (model.served_output) {
        if (mode == 0) served_table_store.clear();
        text_out out(served_table_store);
        write_triax_text(out, mode == 0);
        return;
    }
    std::FILE* f = mode == 0 ? open_rewritten(file_name) : open_appended(file_name);
    if (f == nullptr) return;
    text_out out(f);
    write_triax_text(out, mode == 0);
    if (mode == 0)
        finish_rewritten(f, file_name);
    else
        finish_appended(f);
}

namespace {

// One line of the monitor file of node n: "inc:" and the seven labelled
// pairs, or the first `pair_count` of them.
void write_monitor_text(text_out& out, int n, int increment, int pair_count = 7) {
    struct labelled_pair {
        const char* label;
        const double* v;
    };
    const labelled_pair pairs[7] = {{"u(act)", model.u_act}, {"u(inc)", model.u_inc}, {"u(ela)", model.u_ela},
                                    {"f(int)", model.f_int}, {"f(ext)", model.f_ext}, {"f(tot)", model.f_tot},
                                    {"f(act)", model.f_act}};
    // The line is composed in one piece, its labels as fixed text: a
    // formatted print per label, and a store call per piece, cost more than
    // the reals beside them.
    if (increment < 0 || increment > 99999) {
        out.format("inc: %5d", increment);
        for (int k = 0; k < pair_count; ++k) {
            const labelled_pair& p = pairs[k];
            out.format("  %s.x: ", p.label);
            out.real(p.v[2 * n]);
            out.format("  %s.y: ", p.label);
            out.real(p.v[2 * n + 1]);
        }
        out.put("\n");
        return;
    }
    char line[32 + 14 * (12 + textio::e3_capacity)];
    std::memcpy(line, "inc:      ", 10);
    int digit = 9;
    int rest = increment;
    do {
        line[digit--] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest > 0);
    std::size_t used = 10;
    for (int k = 0; k < pair_count; ++k) {
        const labelled_pair& p = pairs[k];
        for (int axis = 0; axis < 2; ++axis) {
            std::memcpy(line + used, "  ", 2);
            std::memcpy(line + used + 2, p.label, 6);
            std::memcpy(line + used + 8, axis == 0 ? ".x: " : ".y: ", 4);
            used += 12;
            used += static_cast<std::size_t>(
                out.real_text_of(line + used, sizeof line - used, p.v[2 * n + axis]));
        }
    }
    line[used++] = '\n';
    out.put_n(line, used);
}

void write_monitor_line(const char* base_name, int n, int increment) {
    if (model.served_output) {
        // The coordinator reads a served line's increment and u(act) pair
        // alone (the specimen's outline from the displacements); the other
        // six pairs, and the internal forces they would need, are left out.
        text_out out(served_monitor_stores[n]);
        write_monitor_text(out, n, increment, served_monitor_pairs);
        return;
    }
    char name[max_path + 32];
    std::snprintf(name, sizeof name, "%s.%d.TXT", base_name, n);
    std::FILE* f = open_appended(name);
    if (f == nullptr) return;
    text_out out(f);
    write_monitor_text(out, n, increment);
    finish_appended(f);
}

int monitored_count() {
    return model.monitor_count < 0                   ? 0
           : model.monitor_count > max_monitor_nodes ? max_monitor_nodes
                                                     : model.monitor_count;
}

} // namespace

void write_monitored_node_files(const char* base_name, int increment) {
    const int count = monitored_count();
    for (int m = 0; m < count; ++m)
        if (is_node(model.monitor_nodes[m])) write_monitor_line(base_name, model.monitor_nodes[m], increment);
}

void start_served_results() {
    served_table_store.clear();
    served_control_store.clear();
    for (int n = 0; n < max_nodes; ++n) {
        memory_text& m = served_monitor_stores[n];
        m.text = served_monitor_texts[n];
        m.capacity = served_monitor_capacity;
        m.clear();
    }
}

namespace {
served_text view_of(const memory_text& m) {
    return {m.text, m.length, m.overflow};
}
} // namespace

served_text served_table() {
    return view_of(served_table_store);
}
served_text served_control() {
    return view_of(served_control_store);
}
served_text served_monitor(int node) {
    if (!is_node(node)) return {"", 0, false};
    return view_of(served_monitor_stores[node]);
}

void write_noted_control() {
    if (!control_of_stage.noted) return;
    control_of_stage.noted = false;
    if (model.served_output) {
        served_control_store.clear();
        text_out(served_control_store).format("Increment calculated.\n%ld\n", control_of_stage.iterations);
        return;
    }
    const bool lean = model.lean_output;
    model.lean_output = false; // written now, as a full run writes it
    write_control(control_of_stage.name, control_of_stage.iterations);
    model.lean_output = lean;
}

void close_kept_files() {
    for (kept_stream& k : kept_streams) {
        if (k.f == nullptr) continue;
        if (std::fclose(k.f) != 0) report_unwritable(k.name);
        k.f = nullptr;
    }
}

void write_monitor_files(const char* base_name, int increment) {
    const int count = monitored_count();
    for (int m = 0; m < count; ++m) {
        const int n = model.monitor_nodes[m];
        if (is_node(n)) write_monitor_line(base_name, n, increment);
    }

    char name[max_path + 32];
    std::snprintf(name, sizeof name, "%s.LOAD.DISP.TXT", base_name);
    std::FILE* f = open_or_report(name, "at");
    if (f == nullptr) return;
    for (int m = 0; m < count; ++m) {
        const int n = model.monitor_nodes[m];
        if (!is_node(n)) continue;
        std::fprintf(f, " inc:%4d u.x: ", increment);
        put_e(f, model.u_act[2 * n]);
        put(f, " u.y: ");
        put_e(f, model.u_act[2 * n + 1]);
        put(f, " f.x: ");
        put_e(f, model.f_int[2 * n]);
        put(f, " f.y: ");
        put_e(f, model.f_int[2 * n + 1]);
    }
    put(f, "\n");
    std::fclose(f);
}

void write_matlab(const char* file_name) {
    std::FILE* f = open_rewritten(file_name);
    if (f == nullptr) return;
    put(f, "x  y  ux  uy  u\n");
    for (int n = 0; n < node_total(); ++n) {
        const double ur = model.u_act[2 * n];
        const double uz = model.u_act[2 * n + 1];
        const double values[5] = {model.node_xy[n][0], model.node_xy[n][1], ur, uz, std::hypot(ur, uz)};
        put_e_list(f, values, 5, "\n");
    }
    finish_rewritten(f, file_name);
}

void write_gp_stresses(const char* file_name) {
    std::FILE* f = open_rewritten(file_name);
    if (f == nullptr) return;
    for (int e = 0; e < element_total(); ++e) {
        const element_record& el = model.elements[e];
        for (int g = 0; g < gauss_points_of(el); ++g) {
            std::fprintf(f, "%5d    %5d     ", e, g);
            const double values[6] = {el.gp_xy[g][0],     el.gp_xy[g][1],     el.gp_stress[g][0],
                                      el.gp_stress[g][1], el.gp_stress[g][2], el.gp_stress[g][3]};
            for (int i = 0; i < 6; ++i) {
                put_e(f, values[i], 12, 3);
                put(f, i + 1 < 6 ? "    " : "\n");
            }
        }
    }
    finish_rewritten(f, file_name);
}

} // namespace kestrin
