#include "driver/calculation_stages.h"

#include <cstdarg>
#include <cstdio>

#include "driver/solver_run.h"
#include "io/console_problems.h"
#include "io/progress_console.h"
#include "io/result_writers.h"
#include "io/run_files.h"
#include "io/second_stage_files.h"
#include "model/model_store.h"
#include "solve/element_loops.h"
#include "solve/solve_stage.h"

namespace kestrin {

namespace {

int dofs() {
    return model.dof_count < 0 ? 0 : (model.dof_count > max_dofs ? max_dofs : model.dof_count);
}

// Set when a stage ended on a non-finite solution; the run goes on as before
// (the coordinator reads what it wrote) and exits with exit_non_finite.
bool stage_ended_non_finite = false;
// Set when a Newton-Raphson stage committed a step out of equilibrium.
bool stage_out_of_balance_seen = false;
// The console line that tells why the run failed (empty when it did not).
char outcome_text[max_path + 256];

void note_outcome(const char* format, ...) __attribute__((format(printf, 1, 2)));
void note_outcome(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(outcome_text, sizeof outcome_text, format, args);
    va_end(args);
}

// One stage; what a lean run held back (the control count, the open
// triaxial table and monitor files) reaches its files at the stage's end.
void run_stage() {
    const int code = solve_stage();
    if (code == stage_non_finite) stage_ended_non_finite = true;
    if (code == stage_out_of_balance) stage_out_of_balance_seen = true;
    write_noted_control();
    close_kept_files();
}

// Share of the stage's reference load applied per increment, formed through
// the number of increments 1 / dLoad.
double load_per_increment(double dLoad) {
    return 1.0 / (1.0 / dLoad);
}

void one_stage() {
    progress_line("\nOne-stage calculation process.\n");
    const double c = load_per_increment(model.settings.dLoad);
    for (int i = 0; i < dofs(); ++i) model.f_step[i] = c * model.f_tot[i];
    run_stage();
}

// A second-stage file that cannot be opened only warns: the stage runs
// without it. Any other problem stops the run before its stage starts.
bool read_stage_file(int status, const char* file_name, const char* what_is_missing) {
    if (status == stage_file_missing) {
        std::fprintf(console(), "Warning! Cannot open %s: the second stage runs without %s.\n", file_name,
                     what_is_missing);
        return true;
    }
    if (status != stage_file_ok) {
        note_outcome("%s", read_problem());
        std::fprintf(console(), "%s\nExit.\n", read_problem());
        return false;
    }
    return true;
}

int two_stage() {
    run_settings& s = model.settings;
    const double dLoad_read = s.dLoad;

    // Geostatic stage: the whole self weight in one increment.
    progress_line("\nTwo-stage calculation process.\n");
    progress_line("First stage.\n");
    for (int i = 0; i < dofs(); ++i) model.f_step[i] = model.f_tot[i];
    s.dLoad = s.LoadEnd;
    run_stage();

    // The first stage's stresses and strains are the initial state of the
    // second; its final forces are kept in f_tot while the loads are read.
    for (int i = 0; i < dofs(); ++i) {
        model.u_act[i] = 0.0;
        model.f_tot[i] = model.f_act[i];
        model.f_act[i] = 0.0;
    }
    progress_line("Second stage.\n");
    write_triax(files.triax, 0);

    if (!read_stage_file(read_loads(files.load), files.load, "external loads")) return exit_stage_files;
    progress_line("\nExternal loads read           : OK\n");
    if (!read_stage_file(read_prescribed_displacements(files.disp), files.disp, "prescribed displacements")) {
        return exit_stage_files;
    }
    progress_line("Prescribed displacements read : OK\n");

    s.dLoad = dLoad_read;
    const double c = load_per_increment(s.dLoad);
    for (int i = 0; i < dofs(); ++i) {
        const double load = model.f_act[i];
        model.f_act[i] = model.f_tot[i];
        model.f_step[i] = c * load;
    }
    run_stage();
    return exit_ok;
}

// The initial (consolidation) stress is in equilibrium with tractions on
// the specimen's outline: the cell pressure. Their nodal equivalent is the
// internal force of that stress, taken once before the first stage; it
// stays applied through both stages, so the equilibrium check of a
// Newton-Raphson step holds the stress instead of relaxing it. (The
// viscoplastic procedure solves for increments only and never sees it.)
void hold_initial_stress() {
    assemble_internal_forces(0);
    for (int i = 0; i < dofs(); ++i) model.f_cons[i] = model.f_int[i];
}

} // namespace

const char* calculation_outcome() {
    return outcome_text;
}

int run_calculation() {
    outcome_text[0] = '\0';
    stage_ended_non_finite = false;
    stage_out_of_balance_seen = false;
    model.increment_no = 0;
    model.lost_roots = 0;
    for (int i = 0; i < dofs(); ++i) {
        model.f_tot[i] = model.f_act[i]; // nodal self weight from the mesh
        model.f_ext[i] = 0.0;
        model.u_ela[i] = 0.0;
        model.u_act[i] = 0.0;
    }
    hold_initial_stress();
    if (!model.lean_output) write_gid(files.post, 0);

    int code = exit_ok;
    if (model.two_stage) {
        code = two_stage();
    } else {
        one_stage();
    }
    if (code != exit_ok) return code;
    if (!model.lean_output) write_gp_stresses(files.sig);
    if (stage_ended_non_finite && model.lost_roots > 0) {
        note_outcome(
            "Error! Loss of controllability: the consistency condition of a yielding point has no "
            "root (A + b.De.a = %.4E at mean stress %.4E, a loading increment); the flow outruns the "
            "hardening, so the stage has no solution (exit code %d).",
            model.lost_root_denominator, model.lost_root_mean_stress, exit_non_finite);
        std::fprintf(console(), "%s\n", outcome_text);
        return exit_non_finite;
    }
    if (stage_ended_non_finite) {
        note_outcome("Error! A calculation stage ended on a non-finite solution (exit code %d).",
                     exit_non_finite);
        std::fprintf(console(), "%s\n", outcome_text);
        return exit_non_finite;
    }
    if (stage_out_of_balance_seen) {
        note_outcome("Error! A calculation stage could not reach equilibrium: a step's out-of-balance force "
                     "stayed beyond CollapseErr (exit code %d).",
                     exit_out_of_balance);
        std::fprintf(console(), "%s\n", outcome_text);
        return exit_out_of_balance;
    }
    return exit_ok;
}

} // namespace kestrin
