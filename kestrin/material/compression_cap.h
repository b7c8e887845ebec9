// A compression cap closing the Mohr-Coulomb cone, with its own hardening, as
// in the Hardening Soil model (Schanz, Vermeer & Bonnier 1999):
//
//   F_c = sqrt(p'^2 + q^2 / alpha^2) - p_p      (stress units, F_c <= 0 elastic)
//
// p' = -p the mean effective stress and q = sqrt(3) J the deviator
// (compression positive), p_p the preconsolidation pressure. The zero set is
// the ellipse q^2 / alpha^2 + p'^2 = p_p^2 of the Hardening Soil cap; the
// square root keeps F_c in stress units like the cone's F, so the tolerances
// (CritLimit) and the viscoplastic relaxation Dt F mean the same on both
// surfaces. The cap is round in the deviatoric plane (q, not a Lode-angle
// dependent q~): the oedometer and triaxial compression lie on one meridian,
// and the round cap has a smooth gradient everywhere.
//
// Flow on the cap is associated; p_p grows with the cap's plastic volumetric
// strain eps_v^pc (compression positive): dp_p = H(p_p) deps_v^pc. Unloading
// and reloading inside both surfaces is elastic with the stiffness law
// (material/stiffness_law.h), so the material's E is the unloading-reloading
// modulus.
//
// alpha and H follow from two measured figures of normally consolidated
// oedometric loading (sigma3'/sigma1' = K0nc, radial strain zero, the cone
// not reached): the tangent constrained modulus
//   E_oed = dsigma1'/deps1 = E_oed,ref (sigma1' / p_ref)^m,
// m the stiffness law's exponent, and K0nc (1 - sin(phir) unless given:
// Jaky's figure for a normally consolidated sand, whose strength is the
// residual, critical-state one). Per unit dsigma1' the elastic strains are
// v_e = (1 + 2 K0) / (3 K) volumetric and s_e = (1 - K0) / (3 G) deviatoric
// (eps_s = 2/3 (eps1 - eps3)), with K and G of E(p') at the path's p'; the
// total ones 1 / E_oed and 2 / (3 E_oed). The plastic rest, x = 1 / E_oed -
// v_e and y = 2 / (3 E_oed) - s_e, flows along the cap's normal, y / x = eta0
// / alpha^2 with eta0 = q / p' = 3 (1 - K0) / (1 + 2 K0), so
//   alpha^2 = eta0 x / y,
// and on the path p_p = c1 p' with c1 = sqrt(1 + eta0^2 / alpha^2), so
//   H = dp_p / deps_v^pc = c1 (1 + 2 K0) / (3 x).
// E(p') and E_oed scale alike along the path (p' is a fixed share of
// sigma1'), so alpha is a constant of the material and H = H_ref (sigma1' /
// p_ref)^m with sigma1' = 3 p_p / (c1 (1 + 2 K0)), floored as the stiffness
// law is. The construction needs x > 0 and y > 0: E_oed,ref below the elastic
// response of the same path (the material reader refuses it otherwise).
#pragma once

#include "material/tensor4.h"
#include "model/model_store.h"

namespace kestrin {

inline bool has_cap(const material_record& mat) {
    return mat[mat_Eoed] > 0.0;
}

// A material whose stiffness or plastic state the viscoplastic procedure
// relaxes point by point with the material's own step (visco_update_law_point).
bool relaxes_point_by_point(const material_record& mat);

struct cap_constants {
    double K0;            // sigma3'/sigma1' of normally consolidated oedometric loading
    double alpha2;        // alpha^2 of the cap's shape
    double c1;            // p_p / p' on that path
    double hardening_ref; // H at sigma1' = p_ref
    bool usable;          // x > 0 and y > 0
};

cap_constants cap_constants_of(const material_record& mat);

// H(p_p) = dp_p / deps_v^pc.
double cap_hardening(const material_record& mat, double pp);

struct cap_state {
    double F;          // F_c
    vec4 gradient;     // a = dF_c / dsigma (also the flow direction)
    double hardening;  // A_c = -dF_c / dlambda = H(p_p) p' / R
    double volumetric; // p' / R: compression-positive plastic volumetric strain per unit multiplier
};

// At the effective stress sig (tension positive) and preconsolidation pp.
cap_state cap_at(const vec4& sig, double pp, const material_record& mat);

// The preconsolidation pressure a point starts with at the effective stress
// sig: the material's p_p0, or the cap through sig (normally consolidated),
// at least the stiffness law's floor.
double initial_cap_pressure(const vec4& sig, const material_record& mat);

struct cap_result {
    vec4 sig_out;  // final total stress
    vec4 dsig_out; // sig_out - sig0
    double kappa;  // the cone's hardening parameter
    double pp;     // the cap's preconsolidation pressure
    double F_cone; // yield values at the final effective stress
    double F_cap;
};

// The strain increment deps from the committed stress sig0 (total with a
// pore fluid, eps_v its volumetric strain) with the cone's kappa and the
// cap's pp: the elastic predictor of the stiffness law, then a return onto
// whichever surfaces it left, cone and cap together at their corner
// (cutting-plane iterations on the active set, a surface whose multiplier
// turns negative leaves the set), in substeps whose number doubles until the
// stress no longer changes by more than SStol. A return without a root (the
// consistency matrix not positive) is recorded (record_lost_root) and gives a
// NaN stress.
cap_result cap_stress_update(const vec4& deps, const vec4& sig0, double kappa, double pp,
                             const material_record& mat, double eps_v);

// The tangent De - sum_ij De b_i (G^-1)_ij (De a_j)^T over the active
// surfaces (G_ij = a_i De b_j + A_i delta_ij), at the effective stress sig,
// plus Kw m m^T with a pore fluid.
mat4 cap_tangent(const vec4& sig, double kappa, double pp, const material_record& mat, bool cone_active,
                 bool cap_active);

// The viscoplastic procedure at the effective stress sig of a pseudo-time
// step whose skeleton modulus is E, cone_F the cone's yield value there:
// the cap's state, and the rates of both multipliers (d lambda = Dt rate).
// On one surface the rate is its yield value and Dt at most 1 / G_kk (the
// cone's limits are vp_stress_update's), so that Dt F returns a point whose
// strain is held. At the corner the two flows interact: the rates are the
// multipliers G^-1 F of the pair's consistency conditions divided by dt =
// min(1 / G_11, 1 / G_22), and Dt at most dt, so that a step of Dt = dt
// returns a point whose strain is held onto both surfaces at once (relaxing
// each by its own F instead leaves the cone's hardening behind the cap's).
// The flow directions (the cap's gradient and hardening in `cap`, the
// cone's potential gradient in cone_flow where the corner flows) are those
// at the midpoint of the point's own return from sig, second order in the
// return's length: the cap's normal turns along a return, and its direction
// at the trial stress alone leaves a first-order lag (1 % of q at 400 steps
// of a drained triaxial path from normal consolidation).
struct cap_relaxation {
    cap_state cap;
    double cone_rate;
    double cap_rate;
    bool corner;    // both flow; cone_flow holds the cone's direction
    vec4 cone_flow;
};
cap_relaxation cap_viscoplastic(const vec4& sig, double kappa, double pp, const material_record& mat, double E,
                                double cone_F);

// Start of an increment at a point: its preconsolidation pressure set where
// it has none yet, and kept as the step's start.
void begin_cap_increment(element_record& el, int g);

// The reader's check of the cap's values; returns nullptr or the problem.
const char* cap_values_problem(const material_record& mat);

} // namespace kestrin
