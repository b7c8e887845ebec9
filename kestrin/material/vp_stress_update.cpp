#include "material/vp_stress_update.h"

#include "material/effective_stress.h"
#include "material/elastic_matrix.h"
#include "material/invariants.h"
#include "material/material_matrix.h"
#include "material/material_point.h"
#include "material/stiffness_law.h"
#include "material/strength_laws.h"
#include "material/stress_integration.h"
#include "material/yield_function.h"

#include <cmath>

namespace kestrin {

vp_point_result vp_stress_update(const vec4& deps, const vec4& sig0, const vec4& eps_vp, double kappa,
                                 const material_record& mat, double eps_v0, double start_modulus,
                                 double linear_modulus) {
    const double nu = mat[mat_nu];
    const bool undrained = has_pore_fluid(mat);
    const bool stiffness_law = has_stiffness_law(mat);
    // With a stiffness law E is the secant of the elastic strain of the step
    // from the committed effective stress: the law integrated over the step.
    const vec4 deps_e = deps - eps_vp;
    double E = mat[mat_E];
    if (stiffness_law && linear_modulus > 0.0) {
        E = linear_modulus;
    } else if (stiffness_law) {
        const double p0 = mean_stress(undrained ? without_pore_part(sig0, mat[mat_Kw] * eps_v0) : sig0);
        const double E0 = start_modulus > 0.0 ? start_modulus : tangent_modulus(mat, p0);
        E = secant_modulus_from(mat, p0, E0, volumetric_strain(deps_e));
    }
    // The skeleton's stress change; the pore fluid takes Kw deps_v on top.
    const mat4 De = elastic_matrix(E, nu, undrained ? 0.0 : mat[mat_Kw]);

    vp_point_result out;
    out.modulus = E;
    out.dsig_out = De * deps_e;
    vec4 sig = sig0 + out.dsig_out;
    if (undrained) {
        const double Kw = mat[mat_Kw];
        sig = without_pore_part(sig0, Kw * eps_v0) + out.dsig_out;
        out.dsig_out = with_pore_part(out.dsig_out, Kw * volumetric_strain(deps));
    }
    const material_point pt = material_point_at(sig, kappa, mat);
    out.F = yield_value(pt.inv, pt.strength);
    out.flow_vector = {{0.0, 0.0, 0.0, 0.0}};
    if (out.F < 0.0) return out;

    material_tangent t;
    // The skeleton has the strengths of the material.
    // The flow and the time step of the law's secant, the stiffness the stress was formed with.
    if (stiffness_law)
        material_matrix(1, pt, undrained ? skeleton_of(mat) : mat, E, t);
    else
        material_matrix(1, pt, undrained ? skeleton_of(mat) : mat, t);
    out.flow_vector = t.flow_vector;
    // With A + d0 below 0 the flow raises F instead of relaxing it: the
    // consistency condition has no root. The flow is then not a number, so
    // the stage ends without a solution and with that reason.
    if (t.hardening_modulus + t.plastic_denominator < 0.0) {
        record_lost_root(t.hardening_modulus + t.plastic_denominator, pt.inv.p);
        out.flow_vector = {{NAN, NAN, NAN, NAN}};
    }

    const double sin_phi = pt.strength.sin_phi;
    const double dt_crit = 4.0 * (1.0 + nu) * (1.0 - 2.0 * nu) / ((1.0 - 2.0 * nu + sin_phi * sin_phi) * E);
    double dt = dt_crit;
    if (model.settings.VpStepOpt != 0) {
        if (1.0 < dt) dt = 1.0;
    } else {
        const double stiffness = t.hardening_modulus + t.plastic_denominator;
        if (stiffness > 0.0 && 1.0 / stiffness < dt) dt = 1.0 / stiffness;
    }
    // The fluid locks the volume of an undrained point, so it relaxes like a
    // constrained one: F shrinks by the factor 1 - dt a^T De' b per pseudo-time
    // step. The limit above assumes the yield function scaled as p sin(phi) +
    // J m(theta) - c cos(phi); ours is that over m(theta) (about 0.72 at the
    // compression corner), and a larger step overshoots to well inside the
    // surface, where the point stays and its strength comes out low.
    // The same overshoot leaves a drained point on the extension side of the
    // surface (sin(theta) < 0) short of it: in drained triaxial extension at
    // phi = 30 degrees the deviator stalled at -129 kPa against the closed
    // form's -133.3 (50 steps), -132.25 at 200 steps. Capped like an undrained
    // point it reaches -132.9 at 200 steps. The compression side keeps its step.
    const bool extension_side = pt.inv.sin_theta < 0.0;
    if ((undrained || extension_side) && t.plastic_denominator > 0.0 && 1.0 / t.plastic_denominator < dt)
        dt = 1.0 / t.plastic_denominator;
    if (dt < model.Dt) model.Dt = dt;
    return out;
}

} // namespace kestrin
