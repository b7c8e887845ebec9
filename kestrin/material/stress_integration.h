// Integration of the stresses of one material point over a strain increment:
// elastic trial, the elastic fraction alpha found by secant iteration, the
// plastic rest by classical fourth-order Runge-Kutta substeps, each followed
// by a consistent drift correction back onto the yield surface, with the
// number of substeps doubled level by level until the stress no longer
// changes by more than SStol.
//
// Reads the settings CritLimit, SSmax, SStol and updates the counters
// drift_iterations, max_refinements (C1) and max_drift_iterations (C2) of
// the model store.
#pragma once

#include "material/material_matrix.h"
#include "material/tensor4.h"
#include "model/model_store.h"

namespace kestrin {

// Returned by drift_correction when it failed: the caller keeps the
// uncorrected state. A legitimate hardening value of exactly 20.0 is taken
// as a failure too.
constexpr double drift_failed = 20.0;

// At most this many refinement levels (SSmax, 2 SSmax, ..., 1024 SSmax substeps).
constexpr int max_refinement_levels = 11;

struct stress_result {
    vec4 sig_out;  // final stress: current stress plus this call's change
    vec4 dsig_out; // change of this call: sig_out - sig0 - dsig
    double kappa;  // new hardening parameter
};

// Strain increment deps applied at the current stress sig0 + dsig (committed
// stress plus the step's earlier increments) with hardening parameter kappa.
//
// With a pore-fluid term (Kw != 0) the stresses are total and eps_v is the
// volumetric strain of the point at the current state (since the start of
// the run, before deps): the skeleton integrates the effective stress
// sigma_c - Kw eps_v m (elastic trial, intersection, substeps and drift
// correction with Kw = 0), and the result is sigma'_out + Kw (eps_v +
// deps_v) m. With Kw = 0, eps_v is not read.
stress_result stress_update(const vec4& deps, const vec4& sig0, const vec4& dsig, double kappa,
                            const material_record& mat, double eps_v = 0.0);

// With a stiffness law (material/stiffness_law.h) the elastic trial is the
// law's exact increment, the elastic fraction is found along that curved
// path, the substeps take E at each Runge-Kutta stage's stress and the drift
// correction at the corrected stress.

// Elastic fraction of the stress increment dsig_e from sig_c at which the
// yield function (fixed phi, c) reaches the surface: secant iteration from
// alpha = 0 and 1, at most 31 passes, one secant step beyond the last point
// tested, not clamped. Prints "Alfa not found!" when the last yield value
// tested is still above CritLimit.
double find_alfa(const vec4& sig_c, const vec4& dsig_e, const mobilised_strength& strength);
double find_alfa(const vec4& sig_c, const vec4& dsig_e, double phi_deg, double c);

// Plastic integration of deps from (sig_s, kappa_s); returns the new kappa
// and the final stress in sig_out.
double integrate_substeps(const vec4& sig_s, const vec4& deps, double kappa_s, const material_record& mat,
                          vec4& sig_out);

// Returns the corrected kappa and sets sig_out (also when no correction is
// needed), or returns drift_failed and leaves sig_out alone.
double drift_correction(const vec4& sig, double kappa, const material_record& mat, vec4& sig_out);

// Stress increment De (deps - dlambda b) of a strain increment at a point on
// the yield surface that flows by dlambda (from plastic_multiplier, so that
// the hardening modulus enters). The increment stays on the surface as it
// hardens or softens with kappa + dlambda; the perfectly plastic Dep deps
// would keep it on the surface of the old kappa, leaving a hardening point
// inside its grown surface and its mobilised strength behind its kappa.
vec4 plastic_stress_increment(const material_tangent& tangent, const vec4& deps, double dlambda);

// Plastic multiplier a^T De deps / (A + b^T De a) of a strain increment at a
// point on the yield surface, from the values of the last material_matrix
// call. A zero denominator (softening that cancels the elastic stiffness)
// gives 0 rather than an infinite hardening parameter. A negative one under a
// loading increment (a^T De deps > 0) leaves the consistency condition
// without a root: the yield value then grows with the multiplier, as when
// contractive flow outruns the hardening (loss of controllability). That
// gives NaN, never a number; integrate_substeps records the state in the
// model store (lost_roots, lost_root_denominator, lost_root_mean_stress) and
// stops, so the stage ends on a non-finite solution with that reason.
double plastic_multiplier(const material_tangent& tangent, const vec4& deps);

// Counts a yielding point without a root of its consistency condition and
// keeps the first one's A + b De a and (effective) mean stress p.
void record_lost_root(double denominator, double p);

} // namespace kestrin
