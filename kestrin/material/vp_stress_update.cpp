#include "material/vp_stress_update.h"

#include "material/elastic_matrix.h"
#include "material/material_matrix.h"
#include "material/strength_laws.h"
#include "material/yield_function.h"

#include <cmath>

namespace kestrin {

vp_point_result vp_stress_update(const vec4& deps, const vec4& sig0, const vec4& eps_vp, double kappa,
                                 const material_record& mat) {
    const double E = mat[mat_E];
    const double nu = mat[mat_nu];
    const mat4 De = elastic_matrix(E, nu, mat[mat_Kw]);

    vp_point_result out;
    out.dsig_out = De * (deps - eps_vp);
    const vec4 sig = sig0 + out.dsig_out;
    const double phi = friction_angle(kappa, mat);
    out.F = yield_value(sig, phi, cohesion(kappa, mat));
    out.flow_vector = {{0.0, 0.0, 0.0, 0.0}};
    if (out.F < 0.0) return out;

    material_tangent t;
    material_matrix(1, sig, kappa, mat, t);
    out.flow_vector = t.flow_vector;

    const double sin_phi = std::sin(deg_to_rad(phi));
    const double dt_crit = 4.0 * (1.0 + nu) * (1.0 - 2.0 * nu) / ((1.0 - 2.0 * nu + sin_phi * sin_phi) * E);
    double dt = dt_crit;
    if (model.settings.VpStepOpt != 0) {
        if (1.0 < dt) dt = 1.0;
    } else {
        const double stiffness = t.hardening_modulus + t.plastic_denominator;
        if (stiffness > 0.0 && 1.0 / stiffness < dt) dt = 1.0 / stiffness;
    }
    if (dt < model.Dt) model.Dt = dt;
    return out;
}

} // namespace kestrin
