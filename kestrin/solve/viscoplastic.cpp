#include "solve/viscoplastic.h"

#include "elements/element_integration.h"
#include "io/progress_console.h"
#include "io/result_writers.h"
#include "material/compression_cap.h"
#include "material/stiffness_law.h"
#include "model/model_store.h"
#include "solve/constraints.h"
#include "solve/element_loops.h"
#include "solve/gauss_point_state.h"
#include "solve/linear_algebra.h"
#include "solve/solve_stage.h"
#include "solve/stage_steps.h"

#include <cmath>

namespace kestrin {

// Report of the state at the moment a solution turned non-finite; written in
// the working directory.
static const char* const instability_report = "Errors.txt";

// A material whose stiffness follows the stress: the stiffness matrix is
// formed again at the start of a step, from the step's starting stresses,
// once a point's E has moved by more than this share from the matrix's (from
// the matrix's times the step's factor, where one factor scales the matrix).
// The relaxation loads carry the difference, which shrinks by about that
// share per pseudo-time step.
constexpr double stiffness_reform_share = 0.1;

static bool stiffness_follows_stress() {
    for (int e = 0; e < model.element_count; ++e)
        if (relaxes_point_by_point(model.elements[e].mat)) return true;
    return false;
}

// The matrix follows a factor on every point's E only where all of it is
// the skeleton's and follows the law: no element of constant E, and no pore
// fluid, whose stiffness Kw stays as it is.
static bool matrix_scales_with_law() {
    for (int e = 0; e < model.element_count; ++e) {
        const element_record& el = model.elements[e];
        if (gauss_points_of_kind(el.type) == 0) continue;
        if (!has_stiffness_law(el.mat) || el.mat[mat_Kw] != 0.0 || has_cap(el.mat)) return false;
    }
    return true;
}

// A material with the compression cap relaxes with the material's own
// pseudo-time step, each step in its own flow direction.
static bool has_cap_material() {
    for (int e = 0; e < model.element_count; ++e)
        if (has_cap(model.elements[e].mat)) return true;
    return false;
}

// The solution of the formed matrix to the prescribed displacements alone
// (f_pre, their load equivalent), which a factor on the matrix leaves as it is.
static void solve_prescribed() {
    const int n = model.dof_count;
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j) s += model.Km[i][j] * model.f_pre[j];
        model.du_prescribed[i] = s;
    }
}

// du from f_act, which holds the forces plus share x f_pre: with the matrix
// scaled by c the forces move the specimen by 1 / c of the formed matrix's
// answer, the prescribed displacements by the same as ever.
static void solve_increment(double share) {
    multiply_inverse();
    const double c = model.matrix_modulus_scale;
    if (c == 1.0) return;
    const int n = model.dof_count;
    for (int i = 0; i < n; ++i)
        model.du[i] = model.du[i] / c + share * (1.0 - 1.0 / c) * model.du_prescribed[i];
}

static bool solution_is_finite() {
    return std::isfinite(vector_norm(model.du, model.dof_count));
}

// Largest multiple of the material's pseudo-time step that a measured step may take.
constexpr double max_measured_step_factor = 100.0;
// Largest ratio of two points' measured steps for which the specimen still
// counts as responding uniformly (self weight alone spreads them slightly).
constexpr double max_step_disagreement = 1.01;

// The pseudo-time step from the points' measured response. The material's
// step Dt returns a point whose strain is held; in the specimen the
// boundary and the neighbours let the strain follow the relaxation, so F
// falls by the same factor q < 1 at every step instead of to zero (q about
// 0.77 on the one-element specimen: some thirty pseudo-time steps per load
// step). Each point that relaxes (beyond its surface, or inside it after an
// overshoot of the step's own flow) measured at its last pseudo-time step the
// stiffness F falls with (secant_relaxation_step); the smallest of the steps
// they give takes the stiffest of them to its surface. One step for every
// point keeps a uniform specimen uniform. The material's Dt stays where a
// relaxing point has no measure (its first flow in the increment) or the
// measured step would exceed max_measured_step_factor Dt; 0 (nothing relaxes)
// where no point lies beyond its surface and there is no measure either.
//
// The measure is one step for the specimen only while its points respond
// alike. Where the points' measured steps differ by more than
// max_step_disagreement, or a relaxing point's |F| grew over its last
// pseudo-time step (a specimen whose softening halves part ways, say), the
// rest of the increment relaxes by the material's Dt, each pseudo-time step
// in its own flow direction, as without measured steps.
static double measured_relaxation_step() {
    bool material_step = false; // a point beyond its surface has set Dt
    bool measured = true;
    double step = 0.0, largest = 0.0;
    for (int e = 0; e < model.element_count; ++e) {
        const element_record& el = model.elements[e];
        const int points = gauss_points_of_kind(el.type);
        for (int g = 0; g < points; ++g) {
            const double F = el.gp_yield_value[g];
            if (F >= 0.0 || el.gp_cap_yield[g] >= 0.0) material_step = true;
            if (el.gp_relaxed_multiplier[g] != 0.0 && std::fabs(F) > std::fabs(el.gp_relaxed_yield[g]))
                model.vp_midpoint_flow = false;
            const bool relaxes =
                F > 0.0 || (F < 0.0 && step_multiplier(e, g) > 0.0 && model.vp_midpoint_flow);
            if (!relaxes) continue;
            const double s = secant_relaxation_step(e, g);
            if (!(s > 0.0)) {
                measured = false;
                continue;
            }
            if (step == 0.0 || s < step) step = s;
            if (s > largest) largest = s;
        }
    }
    if (measured && step > 0.0 && largest > max_step_disagreement * step) model.vp_midpoint_flow = false;
    const double material = material_step ? model.Dt : 0.0;
    if (!model.vp_midpoint_flow || !measured || !(step > 0.0)) return material;
    if (material_step && step > max_measured_step_factor * model.Dt) return material;
    return step;
}

// One pseudo-time step at the Gauss points: every stress update (which
// lowers Dt to the stability limit of the plastic points) comes before every
// viscoplastic strain update, then the relaxation loads go into f_int.
static void pseudo_time_step() {
    model.Dt = 1.0;
    update_stresses(1);
    model.Dt = measured_relaxation_step();
    update_viscoplastic();
    assemble_internal_forces(1);
}

static void print_first_line(point_counts counts) {
    if (!progress_lines_shown()) return;
    std::fprintf(console(), "I/P/V/T/dt : %d/%d/%d/%d/", model.iteration_no, counts.plastic, counts.violated,
                 model.gauss_point_count);
    print_e3(model.Dt);
    std::fprintf(console(), "\n");
}

static void print_iteration_line(point_counts counts, double error) {
    if (!progress_lines_shown()) return;
    std::fprintf(console(), "I/P/V/T/dt/E : %d/%d/%d/%d/", model.iteration_no, counts.plastic,
                 counts.violated, model.gauss_point_count);
    print_e3(model.Dt);
    std::fprintf(console(), "/");
    print_e3(100.0 * error);
    std::fprintf(console(), "%%\n");
}

// Relative change of the step's displacement increment between two
// pseudo-time steps; du_prev becomes du.
static double increment_change() {
    const int n = model.dof_count;
    for (int i = 0; i < n; ++i) model.du_prev[i] -= model.du[i];
    const double change = vector_norm(model.du_prev, n);
    const double size = vector_norm(model.du, n);
    for (int i = 0; i < n; ++i) model.du_prev[i] = model.du[i];
    if (size > 0.0) return change / size;
    return change > 0.0 ? 1.0 : 0.0;
}

// A step formed with the matrix's E whose law's secants came out beyond
// the tolerance starts again with the factor that the secants give, at most
// this often, and then goes on with the secants themselves.
constexpr int max_law_rescales = 1;

// The step's stresses formed with the predicted secants stand away from the
// law's: the step starts again from its committed state with the law's
// secants as the points' E (and, where one factor scales the matrix, the
// factor they give), the flow, the hardening and the measured responses of
// the step dropped: with the new E every stress of the step moves, and a
// return measured under the old one would end off the surface. After
// max_law_rescales the step goes on with the secants.
static void follow_law_secants(int& rescales, bool scalable) {
    const double scale = take_law_secants();
    if (rescales >= max_law_rescales || !(scale > 0.0)) {
        model.law_linear_step = false;
        return;
    }
    ++rescales;
    if (scalable) model.matrix_modulus_scale = scale;
    restart_increment();
    model.vp_midpoint_flow = true;
    // f_act: the step load alone, as before the step's first solve.
    const int n = model.dof_count;
    for (int i = 0; i < n; ++i) model.f_act[i] = model.f_step[i];
    zero_constrained(model.f_act);
}

int run_viscoplastic() {
    run_settings& s = model.settings;
    const int n = model.dof_count;
    if (const int code =
            prepare_elastic_inverse("\nViscoplastic algorithm.\n", "Error!\nKmINVERSE exitcode : \n");
        code != 0)
        return code;

    const double stage_step = s.dLoad;
    const bool reform_stiffness = stiffness_follows_stress();
    const bool scalable = reform_stiffness && matrix_scales_with_law();
    const bool cap = has_cap_material();
    model.matrix_modulus_scale = 1.0;
    model.law_linear_step = false;
    if (scalable) solve_prescribed();
    bool stage_start = true; // the matrix was just formed
    bool numerical_error = false;
    int step_changes = 0;
    double& error = model.error_measure;
    do {
        ++model.increment_no;
        model.load_factor += s.dLoad;
        progress_line("\nLoad : %.2lf%% \n", 100.0 * model.load_factor);
        begin_increment();
        model.vp_midpoint_flow = !cap;
        // With a stiffness law each point's stress is formed with the secant
        // predicted for the step (linear within the step, so the measured
        // pseudo-time steps hold as without the law); where the law's secant
        // then differs, the step begins again with the secants, and after
        // that goes on with the secants themselves.
        model.law_linear_step = reform_stiffness && !cap;
        if (reform_stiffness && begin_law_step(stiffness_reform_share, scalable) && !stage_start) {
            if (const int code = prepare_elastic_inverse("", "Error!\nKmINVERSE exitcode : \n"); code != 0)
                return code;
            if (scalable) solve_prescribed();
        }
        stage_start = false;
        model.iteration_no = 1;
        // Every pseudo-time step solves the whole increment of the step,
        // prescribed displacements included.
        const double share = path_step_share(stage_step);
        apply_step_load(share);
        solve_increment(share);
        impose_constraints(model.f_step, share);
        if (!solution_is_finite()) {
            // Nothing of this step is committed or written.
            std::fprintf(console(), "Error! Numerical instability.\n");
            return stage_non_finite;
        }
        pseudo_time_step();
        for (int i = 0; i < n; ++i) model.du_prev[i] = model.du[i];
        if (model.increment_no == 1)
            for (int i = 0; i < n; ++i) model.du_ela[i] = model.du[i];
        for (int i = 0; i < n; ++i) model.u_ela[i] += model.du_ela[i];
        add_free_forces(); // step load plus relaxation loads
        point_counts counts = count_points();
        print_first_line(counts);
        int rescales = 0;
        bool iterate_step = counts.violated >= 1 || counts.unbalanced >= 1;
        // The law's secants were checked on the stresses as they stand (no
        // pseudo-time step since): the commit takes them as they are.
        bool secants_current = false;
        if (!iterate_step && model.law_linear_step) {
            if (check_law_secants() > 0) {
                follow_law_secants(rescales, scalable);
                iterate_step = true;
            } else {
                secants_current = true;
            }
        }

        if (iterate_step) {
            bool iterate = true;
            double previous_error = 0.0;
            while (iterate) {
                ++model.iteration_no;
                for (int i = 0; i < n; ++i) model.f_prev[i] = model.f_act[i];
                for (int i = 0; i < n; ++i) model.f_act[i] += share * model.f_pre[i];
                solve_increment(share);
                if (!solution_is_finite()) {
                    numerical_error = true;
                    // A server writes no file: its answer tells the failure.
                    if (!model.served_output) write_increment_report(instability_report);
                    break;
                }
                impose_constraints(model.f_prev, share);
                pseudo_time_step();
                secants_current = false;
                add_free_forces();
                error = increment_change();
                if (error < s.ErrTol) iterate = false;
                if (std::fabs(error - previous_error) < 0.001 * s.ErrTol) iterate = false;
                previous_error = error;
                counts = count_points();
                print_iteration_line(counts, error);
                // Too many points beyond the tolerance: go on whatever the change says.
                if (counts.violated > s.ViolCrit * counts.plastic) iterate = true;
                if (counts.overshot > 0) iterate = true;
                // Stresses that still move away from the matrix's: not yet in balance.
                if (counts.unbalanced > 0) iterate = true;
                if (!iterate && model.law_linear_step) {
                    if (check_law_secants() > 0) {
                        follow_law_secants(rescales, scalable);
                        iterate = true;
                    } else {
                        secants_current = true;
                    }
                }
                if (s.AutoStep >= 1 && model.iteration_no > 0.85 * s.ITmax && step_changes < s.AutoStep) {
                    // Smaller steps from the next one on; this step keeps its load.
                    s.dLoad /= 2.0;
                    for (int i = 0; i < n; ++i) model.f_step[i] /= 2.0;
                    ++step_changes;
                    std::fprintf(console(), "Changing step size: %d\n", step_changes);
                }
                if (model.iteration_no > s.ITmax) break;
            }
        }

        model.total_iterations += model.iteration_no;
        progress_line("\n");
        if (model.law_linear_step) {
            if (!secants_current) check_law_secants();
            commit_law_secants();
        }
        commit_increment();
        const double* last_finite = numerical_error ? model.du_prev : model.du;
        for (int i = 0; i < n; ++i) {
            model.u_inc[i] = last_finite[i];
            model.u_act[i] += model.u_inc[i];
        }
        write_step_outputs(step_outputs::viscoplastic);

        if (violation_criterion(counts)) model.load_factor = s.LoadEnd;
        if (collapse_criterion(error)) model.load_factor = s.LoadEnd;
        if (numerical_error) {
            std::fprintf(console(), "Error! Numerical instability.\n");
            model.load_factor = s.LoadEnd;
        }
    } while (more_steps());
    return numerical_error ? stage_non_finite : 0;
}

} // namespace kestrin
