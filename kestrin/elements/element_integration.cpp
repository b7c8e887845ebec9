#include "elements/element_integration.h"

#include "material/compression_cap.h"
#include "material/effective_stress.h"
#include "material/elastic_matrix.h"
#include "material/invariants.h"
#include "material/material_matrix.h"
#include "material/stiffness_law.h"
#include "material/strength_laws.h"
#include "material/stress_integration.h"
#include "material/vp_stress_update.h"
#include "material/yield_function.h"
#include "model/model_store.h"

#include <cmath>

namespace kestrin {

mat4 stiffness_material_matrix(int e, int g) {
    const element_record& el = model.elements[e];
    // A point on its surface within the integration's tolerance (where the
    // drift correction leaves it, |F| < CritLimit) takes the elasto-plastic
    // tangent even where its kind flags only F >= 0 as yielded: an elastic
    // tangent there overshoots the surface, and the point flips between the
    // two tangents from one iteration to the next.
    const bool on_surface = std::fabs(el.gp_yield_value[g]) < model.settings.CritLimit;
    const int mode = model.settings.DEPuse == 1 && (el.gp_plastic[g] == 1 || on_surface) ? 1 : 0;
    // The tangent belongs to the state the iteration starts from: the
    // committed stress plus the step's increment so far. At the committed
    // stress alone a point that yields within the step would be given the
    // tangent of a surface it has already left.
    vec4 sig = load4(el.gp_stress[g]) + load4(el.gp_dstress[g]);
    // The skeleton's tangent is taken at the effective stress.
    if (has_pore_fluid(el.mat)) {
        const double eps_v =
            volumetric_strain(load4(el.gp_strain[g])) + volumetric_strain(load4(el.gp_dstrain[g]));
        sig = without_pore_part(sig, el.mat[mat_Kw] * eps_v);
    }
    if (relaxes_point_by_point(el.mat))
        model.elements[e].gp_matrix_modulus[g] = tangent_modulus(el.mat, mean_stress(sig));
    if (has_cap(el.mat)) {
        const bool cap_on_surface = el.gp_cap_yield[g] > -model.settings.CritLimit;
        const bool cone_on_surface = el.gp_yield_value[g] > -model.settings.CritLimit;
        return cap_tangent(sig, el.gp_hardening[g], el.gp_cap_pressure[g], el.mat,
                           model.settings.DEPuse == 1 && cone_on_surface,
                           model.settings.DEPuse == 1 && cap_on_surface);
    }
    material_tangent t;
    material_matrix(mode, sig, el.gp_hardening[g], el.mat, t);
    // The hardening modulus enters the tangent as it enters the stress
    // integration: De - De b (De a)^T / (A + d0). While A + d0 stays positive;
    // beyond (softening as steep as the elastic response) the perfectly
    // plastic form is kept.
    const double d0 = t.plastic_denominator, d = t.hardening_modulus + d0;
    if (mode == 1 && d0 != 0.0 && d > 0.0) {
        const double change = 1.0 / d0 - 1.0 / d;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) t.Dep.a[i][j] += t.De_b[i] * t.De_a[j] * change;
    }
    return t.Dep;
}

void add_btdb(int n, const double* B, const mat4& D, double factor, double* Ke) {
    const int cols = 2 * n;
    double BtD[max_element_dofs][4];
    for (int i = 0; i < cols; ++i)
        for (int k = 0; k < 4; ++k) {
            double s = 0.0;
            for (int m = 0; m < 4; ++m) s += B[m * cols + i] * D.a[m][k];
            BtD[i][k] = s;
        }
    for (int i = 0; i < cols; ++i)
        for (int j = 0; j < cols; ++j) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k) s += BtD[i][k] * B[k * cols + j];
            Ke[i * cols + j] += factor * s;
        }
}

void assemble_element_matrix(int e, int n, const double* Ke) {
    const element_record& el = model.elements[e];
    const int cols = 2 * n;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            for (int alpha = 0; alpha < 2; ++alpha)
                for (int beta = 0; beta < 2; ++beta)
                    model.Km[2 * el.nodes[a] + alpha][2 * el.nodes[b] + beta] +=
                        Ke[(2 * a + alpha) * cols + 2 * b + beta];
}

void gather_du(int e, int n, double* u) {
    const element_record& el = model.elements[e];
    for (int i = 0; i < n; ++i) {
        u[2 * i] = model.du[2 * el.nodes[i]];
        u[2 * i + 1] = model.du[2 * el.nodes[i] + 1];
    }
}

vec4 strain_from_b(int n, const double* B, const double* u) {
    const int cols = 2 * n;
    vec4 eps;
    for (int k = 0; k < 4; ++k) {
        double s = 0.0;
        for (int j = 0; j < cols; ++j) s += B[k * cols + j] * u[j];
        eps[k] = s;
    }
    return eps;
}

void update_gauss_point(int e, int g, const vec4& deps, int vp, yield_flag_rule rule, double r_g,
                        double z_g) {
    element_record& el = model.elements[e];
    const vec4 sig0 = load4(el.gp_stress[g]);
    // Pore-fluid stiffness and the volumetric strain since the start of the
    // run: the stored stresses are total, the skeleton yields on sigma - Kw eps_v m.
    const double Kw = el.mat[mat_Kw];
    const double eps_v_committed = volumetric_strain(load4(el.gp_strain[g]));
    double F;
    if (vp == 0) {
        // The step's whole strain increment so far is integrated from the
        // state at the start of the step, so the plastic flow and hardening
        // follow the step's strain path and not the iterations' overshoots and
        // returns: an iteration that overshoots the surface and the next one
        // that comes back would otherwise both leave their hardening behind.
        const vec4 deps_step = load4(el.gp_dstrain[g]) + deps;
        if (has_cap(el.mat)) {
            const cap_result c = cap_stress_update(deps_step, sig0, el.gp_hardening_start[g],
                                                   el.gp_cap_pressure_start[g], el.mat, eps_v_committed);
            store4(deps_step, el.gp_dstrain[g]);
            store4(c.dsig_out, el.gp_dstress[g]);
            el.gp_hardening[g] = c.kappa;
            el.gp_cap_pressure[g] = c.pp;
            el.gp_cap_yield[g] = c.F_cap;
        }
        if (!has_cap(el.mat)) {
            const stress_result r = stress_update(deps_step, sig0, vec4{{0.0, 0.0, 0.0, 0.0}},
                                                  el.gp_hardening_start[g], el.mat, eps_v_committed);
            store4(deps_step, el.gp_dstrain[g]);
            store4(r.dsig_out, el.gp_dstress[g]);
            el.gp_hardening[g] = r.kappa;
        }
        vec4 sig = sig0 + load4(el.gp_dstress[g]);
        if (has_pore_fluid(el.mat))
            sig = without_pore_part(sig, Kw * (eps_v_committed + volumetric_strain(deps_step)));
        const double kappa = el.gp_hardening[g];
        F = yield_value(sig, friction_angle(kappa, el.mat), cohesion(kappa, el.mat));
    } else {
        const double linear_modulus =
            model.law_linear_step && has_stiffness_law(el.mat) ? el.gp_linear_modulus[g] : 0.0;
        const vp_point_result r =
            vp_stress_update(deps, sig0, load4(el.gp_vp_strain[g]), el.gp_hardening[g], el.mat,
                             eps_v_committed, el.gp_step_modulus[g], linear_modulus);
        if (linear_modulus == 0.0) el.gp_step_secant[g] = r.modulus;
        store4(deps, el.gp_dstrain[g]);
        store4(r.dsig_out, el.gp_dstress[g]);
        store4(r.flow_vector, el.gp_flow[g]);
        F = r.F;
        if (has_cap(el.mat)) {
            vec4 sig = sig0 + r.dsig_out;
            if (has_pore_fluid(el.mat))
                sig = without_pore_part(sig, Kw * (eps_v_committed + volumetric_strain(deps)));
            const cap_relaxation c = cap_viscoplastic(sig, el.gp_hardening[g], el.gp_cap_pressure[g], el.mat,
                                                      r.modulus, F);
            el.gp_cap_yield[g] = c.cap.F;
            store4(c.cap.gradient, el.gp_cap_flow[g]);
            el.gp_cap_hardening[g] = c.cap.hardening;
            el.gp_cone_rate[g] = c.cone_rate;
            el.gp_cap_rate[g] = c.cap_rate;
            if (c.corner) store4(c.cone_flow, el.gp_flow[g]);
        }
    }
    el.gp_yield_value[g] = F;
    // A point on or beyond its cap counts as yielded like one on its cone.
    const double F_flag = has_cap(el.mat) ? std::fmax(F, el.gp_cap_yield[g]) : F;
    if (rule == yield_flag_rule::non_negative)
        el.gp_plastic[g] = F_flag >= 0.0 ? 1 : 0;
    else
        el.gp_plastic[g] = F_flag > -model.settings.CritLimit ? 1 : 0;

    // The pore pressure belongs to the same strain as the stress beside it:
    // the committed strain plus the step's strain increment.
    const double* eps = el.gp_strain[g];
    const double* deps_step = el.gp_dstrain[g];
    const double volumetric = eps[0] + eps[1] + eps[3] + deps_step[0] + deps_step[1] + deps_step[3];
    el.gp_pore_pressure[g] = model.settings.PoreP0 + el.mat[mat_Kw] * volumetric;
    el.gp_xy[g][0] = r_g;
    el.gp_xy[g][1] = z_g;
}

double secant_relaxation_step(int e, int g) {
    const element_record& el = model.elements[e];
    const double multiplier_prev = el.gp_relaxed_multiplier[g];
    if (multiplier_prev == 0.0) return 0.0;
    const double stiffness = (el.gp_relaxed_yield[g] - el.gp_yield_value[g]) / multiplier_prev;
    if (!(stiffness > 0.0)) return 0.0;
    const double step = 1.0 / stiffness;
    return std::isfinite(step) ? step : 0.0;
}

double step_multiplier(int e, int g) {
    const element_record& el = model.elements[e];
    return el.gp_hardening[g] - el.gp_hardening_start[g];
}

namespace {

// The point's current stress: committed plus the step's increment, effective
// with a pore-fluid term.
vec4 effective_stress_now(const element_record& el, int g) {
    vec4 sig = load4(el.gp_stress[g]) + load4(el.gp_dstress[g]);
    if (has_pore_fluid(el.mat)) {
        const double eps_v =
            volumetric_strain(load4(el.gp_strain[g])) + volumetric_strain(load4(el.gp_dstrain[g]));
        sig = without_pore_part(sig, el.mat[mat_Kw] * eps_v);
    }
    return sig;
}

// Direction of plastic flow of the point's material (its skeleton with a
// pore-fluid term) at an effective stress and hardening parameter.
vec4 flow_direction(const element_record& el, const vec4& sig, double kappa) {
    // The gradient of the plastic potential as the material matrix forms it
    // (its corner rule included), without the matrix itself.
    const material_point pt = material_point_at(sig, kappa, el.mat);
    const invariant_gradient_set grad = invariant_gradients(pt.sig, pt.inv);
    return std::fabs(pt.inv.sin_theta) > corner_sin_theta
               ? corner_gradients(pt.inv, grad, pt.strength).flow_vector
               : smooth_gradients(pt.inv, grad, pt.strength).flow_vector;
}

// The viscoplastic strain of point g after one pseudo-time step Dt, from
// its yield value and the step's multiplier so far: the multiplier Dt F at a
// point beyond its surface (F > 0); at a point that a measured step carried
// inside it (F < 0 with a positive step multiplier), Dt F takes back that
// overshoot, at most the step's multiplier. Adds the multiplier to the
// hardening parameter and keeps the yield value and the multiplier for
// secant_relaxation_step.
vec4 relaxed_vp_strain(element_record& el, int g) {
    const double F = el.gp_yield_value[g];
    const double taken = el.gp_hardening[g] - el.gp_hardening_start[g];
    double multiplier = 0.0;
    if (F > 0.0) {
        multiplier = model.Dt * F;
    } else if (F < 0.0 && taken > 0.0 && model.vp_midpoint_flow) {
        // A measured step carried the point beyond its surface: the same
        // pseudo-time step takes back the share of the step's multiplier that
        // overshot, never more than the step added.
        multiplier = model.Dt * F;
        if (multiplier < -taken) multiplier = -taken;
    }
    const vec4 sig_now = effective_stress_now(el, g);
    // The stress the step's return starts from: where the point first flows
    // in the step (its elastic trial under the specimen's boundary).
    if (taken == 0.0 && multiplier > 0.0) store4(sig_now, el.gp_return_start[g]);
    vec4 eps_vp = load4(el.gp_vp_strain[g]);
    const double total = taken + multiplier;
    if (model.vp_midpoint_flow) {
        // The step's whole multiplier flows in the direction at the midpoint
        // of its return (stress and hardening halfway from the return's start
        // to now): the generalised midpoint rule, second order in the step,
        // where the direction of a single point of the return is first order.
        eps_vp = vec4{{0.0, 0.0, 0.0, 0.0}};
        if (total > 0.0) {
            const vec4 start = load4(el.gp_return_start[g]);
            const vec4 midpoint = start + 0.5 * (sig_now - start);
            eps_vp = total * flow_direction(el, midpoint, el.gp_hardening_start[g] + 0.5 * total);
        }
    } else if (multiplier != 0.0) {
        // Each pseudo-time step flows in the direction at its own stress.
        const vec4 flow = F > 0.0 ? load4(el.gp_flow[g]) : flow_direction(el, sig_now, el.gp_hardening[g]);
        eps_vp = eps_vp + multiplier * flow;
    }
    el.gp_hardening[g] += multiplier;
    el.gp_relaxed_yield[g] = F;
    el.gp_relaxed_multiplier[g] = multiplier;
    return eps_vp;
}

} // namespace

void visco_update_point(int e, int g, const mat4& De) {
    element_record& el = model.elements[e];
    const vec4 eps_vp_before = load4(el.gp_vp_strain[g]);
    const vec4 eps_vp = relaxed_vp_strain(el, g);
    store4(eps_vp, el.gp_vp_strain[g]);
    store4(De * (eps_vp - eps_vp_before), el.gp_vp_stress[g]);
}

namespace {

// A point with the compression cap relaxes with the material's step, each
// pseudo-time step in its own flow direction: the cone's rate its share at
// the corner (cap_viscoplastic), the cap's associated flow beside it, and
// the shortfall of the law's secant of its last stress update.
void visco_update_cap_point(element_record& el, int g) {
    const double nu = el.mat[mat_nu];
    // The step's elastic strain and the secant its stress was formed with.
    const vec4 deps_e = load4(el.gp_dstrain[g]) - load4(el.gp_vp_strain[g]);
    const double E_s = el.gp_step_secant[g];
    const double E_K = el.gp_matrix_modulus[g];
    // The relaxation loads carry, besides the plastic strain, the stress by
    // which the law's stress falls short of the matrix's: at convergence the
    // stresses themselves balance the step's load. With nu constant De is
    // proportional to E, so (De_K - De_s) x = De_K ((1 - E_s / E_K) x).
    const vec4 shortfall_strain = (1.0 - E_s / E_K) * deps_e;
    const vec4 change_strain = shortfall_strain - load4(el.gp_stiffness_mismatch[g]);
    store4(shortfall_strain, el.gp_stiffness_mismatch[g]);
    vec4 relaxation_strain = change_strain;
    const double F = el.gp_yield_value[g];
    const double cone_rate = el.gp_cone_rate[g];
    if (F > 0.0 && cone_rate > 0.0) {
        const vec4 dvp = (model.Dt * cone_rate) * load4(el.gp_flow[g]);
        store4(load4(el.gp_vp_strain[g]) + dvp, el.gp_vp_strain[g]);
        el.gp_hardening[g] += model.Dt * cone_rate;
        relaxation_strain = relaxation_strain + dvp;
    }
    if (el.gp_cap_yield[g] > 0.0 && el.gp_cap_rate[g] > 0.0) {
        // The cap's associated flow, and its pressure grown by A_c per unit multiplier.
        const double multiplier = model.Dt * el.gp_cap_rate[g];
        const vec4 dvp = multiplier * load4(el.gp_cap_flow[g]);
        store4(load4(el.gp_vp_strain[g]) + dvp, el.gp_vp_strain[g]);
        el.gp_cap_pressure[g] += multiplier * el.gp_cap_hardening[g];
        relaxation_strain = relaxation_strain + dvp;
    }
    const vec4 change = elastic_stress(E_K, nu, change_strain);
    bool unbalanced = false;
    for (int k = 0; k < 4; ++k) unbalanced = unbalanced || std::fabs(change[k]) > model.settings.CritLimit;
    el.gp_unbalanced[g] = unbalanced ? 1 : 0;
    store4(elastic_stress(E_K, nu, relaxation_strain), el.gp_vp_stress[g]);
}

} // namespace

void visco_update_law_point(int e, int g) {
    element_record& el = model.elements[e];
    if (has_cap(el.mat)) {
        visco_update_cap_point(el, g);
        return;
    }
    const vec4 eps_vp_before = load4(el.gp_vp_strain[g]);
    const vec4 eps_vp = relaxed_vp_strain(el, g);
    store4(eps_vp, el.gp_vp_strain[g]);
    // The step's elastic strain after this pseudo-time step's flow, and the
    // E of the stress the next solve starts from, as far as the flow moves
    // it: the point's linear E in a step formed linear in the strain, else
    // the law's secant over that strain from the committed effective stress.
    const vec4 deps_e = load4(el.gp_dstrain[g]) - eps_vp;
    double E_s = el.gp_linear_modulus[g];
    if (!model.law_linear_step) {
        vec4 sig0 = load4(el.gp_stress[g]);
        if (has_pore_fluid(el.mat))
            sig0 = without_pore_part(sig0, el.mat[mat_Kw] * volumetric_strain(load4(el.gp_strain[g])));
        const double p0 = mean_stress(sig0);
        const double E_0 = el.gp_step_modulus[g] > 0.0 ? el.gp_step_modulus[g] : tangent_modulus(el.mat, p0);
        E_s = secant_modulus_from(el.mat, p0, E_0, volumetric_strain(deps_e));
    }
    const double E_K = model.matrix_modulus_scale * el.gp_matrix_modulus[g];
    // The relaxation loads carry, besides the plastic strain, the stress by
    // which the point's stress falls short of the matrix's: at convergence the
    // stresses themselves balance the step's load. With nu constant De is
    // proportional to E, so (De_K - De_s) x = De_K ((1 - E_s / E_K) x). Taken
    // after the flow, the shortfall moves with the flow that moves it, and
    // the next pseudo-time step measures the flow's whole effect on F.
    const vec4 shortfall_strain = (1.0 - E_s / E_K) * deps_e;
    const vec4 change_strain = shortfall_strain - load4(el.gp_stiffness_mismatch[g]);
    store4(shortfall_strain, el.gp_stiffness_mismatch[g]);
    const double nu = el.mat[mat_nu];
    vec4 change, relaxation;
    elastic_stresses(E_K, nu, change_strain, change_strain + (eps_vp - eps_vp_before), change, relaxation);
    bool unbalanced = false;
    for (int k = 0; k < 4; ++k) unbalanced = unbalanced || std::fabs(change[k]) > model.settings.CritLimit;
    el.gp_unbalanced[g] = unbalanced ? 1 : 0;
    store4(relaxation, el.gp_vp_stress[g]);
}

int check_law_secants() {
    int unbalanced = 0;
    for (int e = 0; e < model.element_count; ++e) {
        element_record& el = model.elements[e];
        if (!has_stiffness_law(el.mat)) continue;
        const double c = 3.0 * (1.0 - 2.0 * el.mat[mat_nu]);
        for (int g = 0; g < max_gauss_points; ++g) {
            const double E_K = el.gp_linear_modulus[g];
            if (el.gp_matrix_modulus[g] == 0.0 || !(E_K > 0.0)) continue;
            // The skeleton's stress change and its elastic volumetric
            // strain, dp' / K, from the committed effective stress.
            const double Kw = el.mat[mat_Kw];
            const vec4 dsig = without_pore_part(load4(el.gp_dstress[g]), Kw * volumetric_strain(load4(el.gp_dstrain[g])));
            const double deps_v = c * mean_stress(dsig) / E_K;
            const double p0 = mean_stress(without_pore_part(load4(el.gp_stress[g]), Kw * volumetric_strain(load4(el.gp_strain[g]))));
            const double E_0 =
                el.gp_step_modulus[g] > 0.0 ? el.gp_step_modulus[g] : tangent_modulus(el.mat, p0);
            const double E_s = secant_modulus_from(el.mat, p0, E_0, deps_v);
            el.gp_step_secant[g] = E_s;
            const double excess = E_s / E_K - 1.0;
            bool beyond = false;
            for (int k = 0; k < 4; ++k)
                beyond = beyond || std::fabs(excess * dsig[k]) > model.settings.CritLimit;
            if (beyond && std::fabs(excess) > model.settings.ErrTol) ++unbalanced;
        }
    }
    return unbalanced;
}

void commit_law_secants() {
    for (int e = 0; e < model.element_count; ++e) {
        element_record& el = model.elements[e];
        if (!has_stiffness_law(el.mat)) continue;
        for (int g = 0; g < max_gauss_points; ++g) {
            const double E_K = el.gp_linear_modulus[g];
            if (el.gp_matrix_modulus[g] == 0.0 || !(E_K > 0.0)) continue;
            const double share = el.gp_step_secant[g] / E_K;
            // The skeleton's part follows the secant; the fluid's stays.
            const double u = el.mat[mat_Kw] * volumetric_strain(load4(el.gp_dstrain[g]));
            store4(with_pore_part(share * without_pore_part(load4(el.gp_dstress[g]), u), u), el.gp_dstress[g]);
        }
    }
}

double take_law_secants() {
    double low = 0.0, high = 0.0;
    for (int e = 0; e < model.element_count; ++e) {
        element_record& el = model.elements[e];
        if (!has_stiffness_law(el.mat)) continue;
        for (int g = 0; g < max_gauss_points; ++g) {
            const double E_K = el.gp_matrix_modulus[g];
            if (E_K == 0.0) continue;
            el.gp_linear_modulus[g] = el.gp_step_secant[g];
            const double ratio = el.gp_step_secant[g] / E_K;
            if (high == 0.0 || ratio < low) low = ratio;
            if (ratio > high) high = ratio;
        }
    }
    return 0.5 * (low + high);
}

// The ratio of a step's secant to its starting E is carried on from the
// last two steps' only while they differ by less than this share: a step
// that turns from elastic to plastic, or back, changes it at once.
constexpr double extrapolated_share_change = 0.01;

bool begin_law_step(double reform_share, bool scalable) {
    bool reform = false;
    double low = 0.0, high = 0.0; // the range of E / E_K
    for (int e = 0; e < model.element_count; ++e) {
        element_record& el = model.elements[e];
        if (!relaxes_point_by_point(el.mat)) continue;
        for (int g = 0; g < max_gauss_points; ++g) {
            const double E_K = el.gp_matrix_modulus[g];
            if (E_K == 0.0) continue; // a slot the element's kind does not use
            vec4 sig = load4(el.gp_stress[g]);
            if (has_pore_fluid(el.mat))
                sig = without_pore_part(sig, el.mat[mat_Kw] * volumetric_strain(load4(el.gp_strain[g])));
            const double E = tangent_modulus(el.mat, mean_stress(sig));
            // The secant of the step to come: its ratio to the starting E
            // carried on from the last two steps' (the stress moves on as it
            // moved), from the last step's alone after the first.
            const double E_previous = el.gp_step_modulus[g], E_s_previous = el.gp_step_secant[g];
            double share = 1.0;
            if (E_previous > 0.0 && E_s_previous > 0.0) {
                const double last = E_s_previous / E_previous, before = el.gp_secant_share_before[g];
                share = before > 0.0 && std::fabs(last - before) < extrapolated_share_change * last
                            ? 2.0 * last - before
                            : last;
                el.gp_secant_share_before[g] = last;
            }
            const double E_ahead = E * share;
            el.gp_linear_modulus[g] = E_ahead;
            el.gp_step_modulus[g] = E;
            if (!(std::fabs(E - E_K) <= reform_share * E_K)) reform = true;
            const double ratio = E_ahead / E_K;
            if (high == 0.0 || ratio < low) low = ratio;
            if (ratio > high) high = ratio;
        }
    }
    model.matrix_modulus_scale = 1.0;
    if (!scalable || !(high > 0.0)) return reform;
    // The middle of the range keeps every point within half of it.
    const double scale = 0.5 * (low + high);
    if (!(0.5 * (high - low) <= reform_share * scale)) return true;
    model.matrix_modulus_scale = scale;
    return false;
}

vec4 internal_force_stress(int e, int g, int vp) {
    const element_record& el = model.elements[e];
    if (vp != 0) return load4(el.gp_vp_stress[g]);
    return load4(el.gp_stress[g]) + load4(el.gp_dstress[g]);
}

void add_bt_s(int n, const double* B, const vec4& s, double factor, double* f) {
    const int cols = 2 * n;
    for (int j = 0; j < cols; ++j) {
        double t = 0.0;
        for (int k = 0; k < 4; ++k) t += B[k * cols + j] * s[k];
        f[j] += factor * t;
    }
}

void scatter_internal_forces(int e, int n, const double* f) {
    const element_record& el = model.elements[e];
    for (int i = 0; i < n; ++i) add_internal_force(el.nodes[i], f[2 * i], f[2 * i + 1]);
}

} // namespace kestrin
