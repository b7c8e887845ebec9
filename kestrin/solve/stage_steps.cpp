#include "solve/stage_steps.h"

#include "io/progress_console.h"
#include "io/result_writers.h"
#include "io/run_files.h"
#include "model/model_store.h"
#include "number_format.h"
#include "solve/constraints.h"
#include "solve/element_loops.h"
#include "solve/linear_algebra.h"

#include <cmath>
#include <cstdio>

namespace kestrin {

int prepare_elastic_inverse(const char* title, const char* inversion_error) {
    progress_line("%s", title);
    progress_line("Forming stiffness matrix: ");
    assemble_stiffness();
    progress_line("OK.\n");
    clear_f_act();
    apply_constraints(1.0);
    for (int i = 0; i < model.dof_count; ++i) model.f_pre[i] = model.f_act[i];
    progress_line("Inverting stiffness matrix: ");
    if (const int code = KmINVERSE(); code != 0) {
        std::fprintf(console(), "%s", inversion_error);
        return code;
    }
    progress_line("OK.\n");
    return 0;
}

void print_e3(double value) {
    textio::write_e3(console(), value);
}

// f_act := free components of f_step (through f_int, which add_free_forces reads).
static void free_step_load() {
    const int n = model.dof_count;
    for (int i = 0; i < n; ++i) model.f_int[i] = model.f_step[i];
    clear_f_act();
    add_free_forces();
}

void apply_step_load(double prescribed_share) {
    free_step_load();
    const int n = model.dof_count;
    for (int i = 0; i < n; ++i) {
        model.f_ext[i] += model.f_act[i];
        model.f_act[i] += prescribed_share * model.f_pre[i];
    }
}

double prescribed_share(double stage_step) {
    return model.settings.dLoad / stage_step;
}

// The path's factor at the load factor lambda: that of the first segment
// ending beyond it; 1 without a path, the last segment's beyond its end.
static double path_factor_at(double lambda) {
    if (model.path_count <= 0) return 1.0;
    for (int i = 0; i < model.path_count; ++i)
        if (lambda < model.path_end[i]) return model.path_factor[i];
    return model.path_factor[model.path_count - 1];
}

double path_step_share(double stage_step) {
    // The middle of the step decides: its ends may sit on a segment's end.
    const double factor = path_factor_at(model.load_factor - 0.5 * model.settings.dLoad);
    if (factor != model.step_factor) {
        const double change = factor / model.step_factor;
        for (int i = 0; i < model.dof_count; ++i) model.f_step[i] *= change;
        model.step_factor = factor;
    }
    return factor * prescribed_share(stage_step);
}

void take_back_step_load() {
    free_step_load();
    const int n = model.dof_count;
    for (int i = 0; i < n; ++i) {
        model.f_ext[i] -= model.f_act[i];
        model.f_step[i] /= 2.0;
        model.du_ela[i] /= 2.0;
    }
}

void update_elastic_estimate() {
    const int n = model.dof_count;
    if (model.increment_no == 1)
        for (int i = 0; i < n; ++i) model.du_ela[i] = model.du[i];
    if (model.last_ela_increment >= model.increment_no) {
        for (int i = 0; i < n; ++i) model.u_ela[i] -= model.du_ela[i];
    } else {
        for (int i = 0; i < n; ++i) model.u_ela[i] += model.du_ela[i];
        model.last_ela_increment = model.increment_no;
    }
}

double applied_load_norm() {
    const int n = model.dof_count;
    double load[max_dofs];
    for (int i = 0; i < n; ++i) load[i] = model.f_cons[i];
    zero_constrained(load);
    for (int i = 0; i < n; ++i) load[i] = model.f_ext[i] + load[i];
    return vector_norm(load, n);
}

void add_out_of_balance_forces() {
    const int n = model.dof_count;
    for (int i = 0; i < n; ++i) model.f_int[i] = model.f_cons[i] - model.f_int[i];
    add_free_forces();
}

double relative_error(double residual_norm, double load_norm) {
    double scale = load_norm;
    if (!(scale > 0.0)) scale = vector_norm(model.f_int, model.dof_count);
    if (!(scale > 0.0)) return residual_norm;
    return residual_norm / scale;
}

bool violation_criterion(point_counts counts) {
    const run_settings& s = model.settings;
    if (!(counts.violated > s.ViolCrit * counts.plastic)) return false;
    // Violated points are also plastic unless CritLimit is negative; without
    // plastic points every violated point counts as the whole share (100 %).
    const double share = counts.plastic > 0 ? 100.0 * counts.violated / counts.plastic : 100.0;
    std::fprintf(console(), "Maximum number of violated points (%.2lf%%) exceeded %.2lf%%\n", share,
                 100.0 * s.ViolCrit);
    return true;
}

bool collapse_criterion(double error) {
    const run_settings& s = model.settings;
    // A non-finite error is a collapse too (it compares false with the limit).
    if (std::isfinite(error) && !(error > s.CollapseErr)) return false;
    std::fprintf(console(), "System collapsed! Error (%.2lf%%) exceeded %.2lf%%\n", 100.0 * error,
                 100.0 * s.CollapseErr);
    return true;
}

bool more_steps() {
    const run_settings& s = model.settings;
    return s.LoadEnd - s.dLoad / 6.0 > model.load_factor;
}

static void write_monitors(bool lean) {
    if (lean)
        write_monitored_node_files(files.base, model.increment_no);
    else
        write_monitor_files(files.base, model.increment_no);
}

void write_step_outputs(step_outputs kind) {
    // A lean run writes only what the coordinator reads: the triaxial table,
    // the monitored nodes' files and the control file.
    const bool lean = model.lean_output;
    if (!lean) {
        char report[max_path];
        report_name(model.increment_no, report, sizeof report);
        write_increment_report(report);
        write_gid(files.post, model.increment_no);
    }
    if (kind == step_outputs::viscoplastic) {
        write_triax(files.triax, 1);
        // A served monitor line shows no forces (result_writers.h).
        if (model.served_output) {
            write_monitors(lean);
            write_control(files.ctr, model.iteration_no);
            return;
        }
        // The monitor files show the forces of the stresses, not the
        // relaxation loads that f_int carries between pseudo-time steps.
        double relaxation_loads[max_dofs];
        const int n = model.dof_count;
        for (int i = 0; i < n; ++i) relaxation_loads[i] = model.f_int[i];
        assemble_internal_forces(0);
        write_monitors(lean);
        for (int i = 0; i < n; ++i) model.f_int[i] = relaxation_loads[i];
    } else {
        write_monitors(lean);
    }
    write_control(files.ctr, model.iteration_no);
}

void finish_stage() {
    const int n = model.dof_count;
    model.total_increments = model.increment_no;
    // "Total error": the out-of-balance force of the committed stresses
    // against everything applied (the step loads and the cell pressure that
    // holds the initial stress), relative to those loads. f_act is left with
    // the free internal forces less f_ext, the stage's final forces that a
    // two-stage run keeps in f_tot.
    const double load_norm = applied_load_norm();
    assemble_internal_forces(0);
    double internal[max_dofs];
    for (int i = 0; i < n; ++i) internal[i] = model.f_int[i];
    for (int i = 0; i < n; ++i) model.f_act[i] = model.f_ext[i];
    add_out_of_balance_forces();
    const double total_error = relative_error(vector_norm(model.f_act, n), load_norm);
    for (int i = 0; i < n; ++i) model.f_int[i] = internal[i];
    clear_f_act();
    add_free_forces();
    for (int i = 0; i < n; ++i) model.f_act[i] -= model.f_ext[i];
    if (!model.lean_output) write_matlab(files.matlab);
    std::fprintf(console(), "\n");
    std::fprintf(console(), "Total error: ");
    print_e3(100.0 * total_error);
    std::fprintf(console(), "%%\n");
    std::fprintf(console(), "Total increments: %d\n", model.total_increments);
    std::fprintf(console(), "Total iterations: %d\n", model.total_iterations);
}

} // namespace kestrin
