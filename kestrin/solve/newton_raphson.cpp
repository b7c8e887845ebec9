#include "solve/newton_raphson.h"

#include "io/progress_console.h"
#include "model/model_store.h"
#include "solve/constraints.h"
#include "solve/element_loops.h"
#include "solve/gauss_point_state.h"
#include "solve/linear_algebra.h"
#include "solve/solve_stage.h"
#include "solve/stage_steps.h"

#include <cmath>
#include <cstdio>

namespace kestrin {

// Forms and inverts the elastic stiffness once for the stage; f_pre keeps
// the load equivalent of the prescribed displacement values.
static int prepare_constant_stiffness() {
    char inversion_error[64];
    std::snprintf(inversion_error, sizeof inversion_error, "Error!\n Iter: %d. KmINVERSE exitcode : \n",
                  model.iteration_no);
    return prepare_elastic_inverse("\nNewton-Raphson algorithm. Constant stiffness.\n", inversion_error);
}

// du := correction for the right-hand side in f_act. The prescribed
// displacements enter only the first solve of a step (share > 0): with the
// constant stiffness through f_pre (added with the step's load), with the
// tangent stiffness through the column elimination.
static int solve_correction(nr_stiffness stiffness, double share) {
    if (stiffness == nr_stiffness::constant) {
        multiply_inverse();
        return 0;
    }
    assemble_stiffness();
    apply_constraints(share);
    progress_line("Gauss elimination process: ");
    if (const int code = GAUSS(); code != 0) {
        std::fprintf(console(), "Error!\n Iter: %d. GAUSS exitcode : \n", model.iteration_no);
        return code;
    }
    progress_line("OK. ");
    return 0;
}

// f_act := f_ext + f_cons - f_int on the free degrees of freedom (0 on the
// held ones), after the stresses have taken up the correction du. f_cons,
// the cell pressure, balances the initial stress that f_int contains.
static void equilibrium_check() {
    update_stresses(0);
    assemble_internal_forces(0);
    add_out_of_balance_forces();
}

static void print_iteration_line(double error, point_counts counts) {
    if (!progress_lines_shown()) return;
    std::fprintf(console(), "I/P/V/T/E/C1/C2 : %d/%d/%d/%d/", model.iteration_no, counts.plastic,
                 counts.violated, model.gauss_point_count);
    print_e3(100.0 * error);
    std::fprintf(console(), "%%/%d/%d\n", model.max_refinements, model.max_drift_iterations);
}

static void over_relax_residual() {
    for (int i = 0; i < model.dof_count; ++i) model.f_act[i] *= model.settings.OverRelax;
}

static void halve_load_step() {
    run_settings& s = model.settings;
    model.load_factor -= s.dLoad;
    ++model.halvings;
    --model.increment_no;
    s.dLoad /= 2.0;
    take_back_step_load();
    std::fprintf(console(), "%d : Decreasing step size.\n", model.halvings);
}

int run_newton_raphson(nr_stiffness stiffness) {
    const run_settings& s = model.settings;
    const int n = model.dof_count;
    const double stage_step = s.dLoad;
    if (stiffness == nr_stiffness::constant) {
        if (const int code = prepare_constant_stiffness(); code != 0) return code;
    } else {
        progress_line("\nNewton-Raphson algorithm. Tangent stiffness.\n");
    }
    model.halvings = 0;
    double& error = model.error_measure;
    bool non_finite = false;
    bool out_of_balance = false;
    do {
        model.max_refinements = 0;
        model.max_drift_iterations = 0;
        ++model.increment_no;
        model.load_factor += s.dLoad;
        progress_line("Load : %.2lf%% \n", 100.0 * model.load_factor);
        begin_increment();
        model.iteration_no = 1;
        const double share = path_step_share(stage_step);
        apply_step_load(stiffness == nr_stiffness::constant ? share : 0.0);
        const double load_norm = applied_load_norm();

        if (const int code = solve_correction(stiffness, share); code != 0) return code;
        impose_constraints(model.f_ext, share);
        update_elastic_estimate();
        equilibrium_check();
        for (int i = 0; i < n; ++i) model.u_inc[i] = model.du[i];
        error = relative_error(vector_norm(model.f_act, n), load_norm);
        double previous_error = error;
        over_relax_residual();
        point_counts counts = count_points();
        print_iteration_line(error, counts);

        // A non-finite error (the state has blown up) is not iterated on.
        bool iterate = std::isfinite(error) && error > s.ErrTol;
        while (iterate) {
            model.max_refinements = 0;
            model.max_drift_iterations = 0;
            ++model.iteration_no;
            // Supports already sit at their prescribed place: zero corrections.
            if (const int code = solve_correction(stiffness, 0.0); code != 0) return code;
            impose_constraints(model.f_ext, 0.0);
            equilibrium_check();
            for (int i = 0; i < n; ++i) model.u_inc[i] += model.du[i];
            error = relative_error(vector_norm(model.f_act, n), load_norm);
            if (error < s.ErrTol) iterate = false;
            if (std::fabs(error - previous_error) < 0.001 * s.ErrTol) iterate = false;
            previous_error = error;
            if (model.iteration_no > s.ITmax) iterate = false;
            over_relax_residual();
            counts = count_points();
            print_iteration_line(error, counts);
            // Diverging: further iterations would only grow the error. A
            // non-finite error compares false with everything, so it ends the
            // iterations here at once instead of running them to ITmax.
            if (error > 4.0 * s.CollapseErr && model.iteration_no >= 11) break;
            if (!std::isfinite(error)) break;
        }

        model.total_iterations += model.iteration_no;
        progress_line("\n");
        const bool violated = violation_criterion(counts);
        const bool collapsed = collapse_criterion(error);
        if ((violated || collapsed) && s.AutoStep >= 1) {
            if (model.halvings < s.AutoStep) {
                halve_load_step();
                continue; // repeat the step with half the load
            }
            model.load_factor = s.LoadEnd;
        }
        // A step committed with its residual beyond the collapse limit is not
        // in equilibrium: what follows from it is no solution of the problem.
        if (collapsed && std::isfinite(error)) out_of_balance = true;
        // A non-finite state cannot recover: the stage ends with this step.
        if (!std::isfinite(error)) {
            std::fprintf(console(), "Error! Numerical instability.\n");
            model.load_factor = s.LoadEnd;
            non_finite = true;
        }
        commit_increment();
        for (int i = 0; i < n; ++i) model.u_act[i] += model.u_inc[i];
        write_step_outputs(step_outputs::newton_raphson);
    } while (more_steps());
    if (non_finite) return stage_non_finite;
    return out_of_balance ? stage_out_of_balance : 0;
}

} // namespace kestrin
