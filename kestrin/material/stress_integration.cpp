#include "material/stress_integration.h"

#include "io/progress_console.h"
#include "material/effective_stress.h"
#include "material/elastic_matrix.h"
#include "material/invariants.h"
#include "material/material_point.h"
#include "material/stiffness_law.h"
#include "material/strength_laws.h"
#include "material/yield_function.h"

#include <cmath>
#include <cstdio>

namespace kestrin {

namespace {

constexpr int max_secant_passes = 31;

// A substep starts at the apex when its deviatoric stress is below this share
// of the deviatoric part of its elastic stress increment.
constexpr double apex_share = 1e-6;

// The multiplier of one Runge-Kutta stage at the stress sig, the state of a
// stage whose consistency condition has no root recorded in the model store.
double stage_multiplier(const material_tangent& t, const vec4& d, const vec4& sig) {
    const double denominator = t.hardening_modulus + t.plastic_denominator;
    if (denominator < 0.0 && dot(t.De_a, d) > 0.0) record_lost_root(denominator, mean_stress(sig));
    return plastic_multiplier(t, d);
}

} // namespace

void record_lost_root(double denominator, double p) {
    if (model.lost_roots == 0) {
        model.lost_root_denominator = denominator;
        model.lost_root_mean_stress = p;
    }
    ++model.lost_roots;
}

vec4 plastic_stress_increment(const material_tangent& t, const vec4& deps, double dlambda) {
    return t.De * deps - dlambda * t.De_b;
}

double plastic_multiplier(const material_tangent& t, const vec4& deps) {
    const double denominator = t.hardening_modulus + t.plastic_denominator;
    const double loading = dot(t.De_a, deps);
    if (denominator < 0.0 && loading > 0.0) return NAN;
    if (denominator == 0.0) return 0.0;
    return loading / denominator;
}

double find_alfa(const vec4& sig_c, const vec4& dsig_e, double phi_deg, double c) {
    return find_alfa(sig_c, dsig_e, strength_of(phi_deg, c, 0.0)); // psi is not read
}

namespace {

// Secant iteration on the elastic fraction alpha of an increment whose
// elastic stress at alpha is path(alpha).
template <class elastic_path>
double secant_alfa(const elastic_path& path, const mobilised_strength& strength) {
    const double crit = model.settings.CritLimit;
    double alpha0 = 0.0, alpha1 = 1.0, alpha2 = 1.0;
    double F1 = 0.0;
    for (int pass = 1;; ++pass) {
        const double F0 = yield_value(invar(path(alpha0)), strength);
        F1 = yield_value(invar(path(alpha1)), strength);
        const bool done = std::fabs(F1) < crit || pass >= max_secant_passes;
        // Once both points coincide in F the secant has converged; a further
        // step would be 0 / 0.
        alpha2 = F1 == F0 ? alpha1 : alpha1 - F1 * (alpha1 - alpha0) / (F1 - F0);
        alpha0 = alpha1;
        alpha1 = alpha2;
        if (done) break;
    }
    if (F1 > crit) std::fprintf(console(), "Alfa not found!\n");
    return alpha2;
}

} // namespace

double find_alfa(const vec4& sig_c, const vec4& dsig_e, const mobilised_strength& strength) {
    return secant_alfa([&](double alpha) { return sig_c + alpha * dsig_e; }, strength);
}

double drift_correction(const vec4& sig, double kappa, const material_record& mat, vec4& sig_out) {
    const double crit = model.settings.CritLimit;
    material_point pt = material_point_at(sig, kappa, mat);
    double F = yield_value(pt.inv, pt.strength);
    if (F < crit) {
        sig_out = sig;
        return kappa;
    }
    vec4 s = sig;
    double k = kappa;
    int count = 0;
    material_tangent t;
    for (;;) {
        ++count;
        material_matrix(1, pt, mat, t);
        const double denominator = t.hardening_modulus + t.plastic_denominator;
        if (denominator == 0.0) { // no direction back to the surface
            F = NAN;
            break;
        }
        const double dlambda = F / denominator;
        s = s - dlambda * t.De_b;
        k += dlambda;
        pt = material_point_at(s, k, mat);
        F = yield_value(pt.inv, pt.strength);
        if (std::fabs(F) < crit || count > model.settings.SSmax || std::isnan(F)) break;
    }
    if (count > model.drift_iterations) model.drift_iterations = count;
    if (std::isnan(F) || std::fabs(F) > crit) return drift_failed;
    sig_out = s;
    return k;
}

double integrate_substeps(const vec4& sig_s, const vec4& deps, double kappa_s, const material_record& mat,
                          vec4& sig_out) {
    long long n = model.settings.SSmax;
    int level = 0;
    double previous_norm = 0.0;
    bool converged = false;
    vec4 sig = sig_s;
    double kappa = kappa_s;
    material_tangent t;
    const mat4 De = has_stiffness_law(mat) ? tangent_elastic_matrix(mat, mean_stress(sig_s))
                                           : elastic_matrix(mat[mat_E], mat[mat_nu], mat[mat_Kw]);
    const int lost_roots_before = model.lost_roots;

    while (level < max_refinement_levels && !converged) {
        sig = sig_s;
        kappa = kappa_s;
        const vec4 d = (1.0 / static_cast<double>(n)) * deps;
        const vec4 dsig_e = De * d;
        for (long long step = 0; step < n; ++step) {
            // At the apex of the cone (a cohesionless point loaded from zero
            // stress) the deviatoric direction is undefined: the gradient of J
            // is zero there, the flow is purely volumetric and the plastic
            // denominator vanishes, so the multiplier would be huge and of
            // either sign. The stress leaves the apex along the elastic
            // predictor, so the first stage takes the gradients in that
            // direction; the multiplier is then F(predictor) / (A + d0) >= 0.
            const bool at_apex = std::sqrt(j2_invariant(sig)) <= apex_share * std::sqrt(j2_invariant(dsig_e));
            material_matrix(1, at_apex ? sig + dsig_e : sig, kappa, mat, t);
            const double l1 = stage_multiplier(t, d, at_apex ? sig + dsig_e : sig);
            const vec4 ds1 = plastic_stress_increment(t, d, l1);
            material_matrix(1, sig + 0.5 * ds1, kappa + 0.5 * l1, mat, t);
            const double l2 = stage_multiplier(t, d, sig + 0.5 * ds1);
            const vec4 ds2 = plastic_stress_increment(t, d, l2);
            material_matrix(1, sig + 0.5 * ds2, kappa + 0.5 * l2, mat, t);
            const double l3 = stage_multiplier(t, d, sig + 0.5 * ds2);
            const vec4 ds3 = plastic_stress_increment(t, d, l3);
            material_matrix(1, sig + ds3, kappa + l3, mat, t);
            const double l4 = stage_multiplier(t, d, sig + ds3);
            const vec4 ds4 = plastic_stress_increment(t, d, l4);

            sig = sig + (1.0 / 6.0) * (ds1 + 2.0 * ds2 + 2.0 * ds3 + ds4);
            kappa += (l1 + 2.0 * l2 + 2.0 * l3 + l4) / 6.0;

            model.drift_iterations = 0;
            vec4 corrected;
            const double r = drift_correction(sig, kappa, mat, corrected);
            if (r != drift_failed) {
                kappa = r;
                sig = corrected;
            }
        }
        // Without a root no refinement finds one: the point has no stress.
        if (model.lost_roots != lost_roots_before) break;
        const double N = norm4(sig);
        if (level > 0 && std::fabs(previous_norm - N) / N < model.settings.SStol) converged = true;
        previous_norm = N;
        ++level;
        n *= 2;
    }
    if (model.drift_iterations > model.max_drift_iterations)
        model.max_drift_iterations = model.drift_iterations;
    if (level > model.max_refinements) model.max_refinements = level;
    sig_out = sig;
    return kappa;
}

namespace {

// Elastic trial from the current stress sig_c, and the plastic part of the
// increment when the trial leaves the yield surface; the final stress goes
// into sig_out, the new hardening parameter is returned.
double integrate_from(const vec4& sig_c, const vec4& deps, double kappa, const material_record& mat,
                      vec4& sig_out) {
    const bool stiffness_law = has_stiffness_law(mat);
    const vec4 dsig_e = stiffness_law ? elastic_increment(mat, sig_c, deps)
                                      : elastic_matrix(mat[mat_E], mat[mat_nu], mat[mat_Kw]) * deps;
    const vec4 sig_t = sig_c + dsig_e;
    sig_out = sig_t;

    const material_point trial = material_point_at(sig_t, kappa, mat);
    const double Ft = yield_value(trial.inv, trial.strength);
    if (Ft <= model.settings.CritLimit) return kappa;
    // Loading test: the yield gradient at the trial stress dotted with the trial stress.
    material_tangent t;
    material_matrix(1, trial, mat, t);
    const double s = dot(t.dF_dsig, sig_t);
    const double Fc = yield_value(invar(sig_c), trial.strength);
    if (Fc < 0.0 || s < 0.0) {
        if (stiffness_law) {
            // The elastic stress at alpha lies on the law's curved path, not on the chord.
            const auto path = [&](double a) { return sig_c + elastic_increment(mat, sig_c, a * deps); };
            const double alpha = secant_alfa(path, trial.strength);
            return integrate_substeps(path(alpha), (1.0 - alpha) * deps, kappa, mat, sig_out);
        }
        const double alpha = find_alfa(sig_c, dsig_e, trial.strength);
        return integrate_substeps(sig_c + alpha * dsig_e, (1.0 - alpha) * deps, kappa, mat, sig_out);
    }
    return integrate_substeps(sig_c, deps, kappa, mat, sig_out);
}

} // namespace

stress_result stress_update(const vec4& deps, const vec4& sig0, const vec4& dsig, double kappa,
                            const material_record& mat, double eps_v) {
    stress_result out;
    if (!has_pore_fluid(mat)) {
        out.kappa = integrate_from(sig0 + dsig, deps, kappa, mat, out.sig_out);
    } else {
        // The skeleton integrates the effective stress; the pore fluid follows
        // the volumetric strain elastically.
        const double Kw = mat[mat_Kw];
        const double u_c = Kw * eps_v;
        vec4 sig_eff;
        out.kappa =
            integrate_from(without_pore_part(sig0 + dsig, u_c), deps, kappa, skeleton_of(mat), sig_eff);
        out.sig_out = with_pore_part(sig_eff, u_c + Kw * volumetric_strain(deps));
    }
    out.dsig_out = out.sig_out - sig0 - dsig;
    return out;
}

} // namespace kestrin
