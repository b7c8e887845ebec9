#include "material/material_matrix.h"

#include "material/effective_stress.h"
#include "material/elastic_matrix.h"
#include "material/invariants.h"
#include "material/strength_laws.h"
#include "material/yield_function.h"

#include <cmath>

namespace kestrin {

double hardening_modulus(const vec4& sig, double kappa, const material_record& mat) {
    return -(dc_dkappa(kappa, mat) * dF_dc(sig, kappa, mat) +
             dphi_dkappa(kappa, mat) * dF_dphi(sig, kappa, mat));
}

void material_matrix(int mode, const vec4& sig, double kappa, const material_record& mat,
                     material_tangent& out) {
    out.De = elastic_matrix(mat[mat_E], mat[mat_nu], mat[mat_Kw]);
    out.Dep = out.De;
    if (mode != 1) return;

    const double phi = friction_angle(kappa, mat);
    const double psi = dilatancy_angle(kappa, mat);
    const double theta = lode_angle(sig);
    const invariant_gradient_set inv = invariant_gradients(sig);
    const flow_gradients grad = std::fabs(std::sin(theta)) > corner_sin_theta
                                    ? corner_gradients(theta, inv, phi, psi)
                                    : smooth_gradients(sig, inv, phi, psi, cohesion(kappa, mat));

    out.dF_dsig = grad.dF_dsig;
    out.flow_vector = grad.flow_vector;
    if (!has_pore_fluid(mat)) {
        out.De_a = out.De * grad.dF_dsig;
        out.De_b = out.De * grad.flow_vector;
        const double d0 = dot(grad.flow_vector, out.De_a);
        out.plastic_denominator = d0;
        if (d0 != 0.0) {
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) out.Dep.a[i][j] = out.De.a[i][j] - out.De_b[i] * out.De_a[j] / d0;
        }
    } else {
        // Only the skeleton flows; the pore fluid adds its elastic Kw m m^T.
        const mat4 skeleton = elastic_matrix(mat[mat_E], mat[mat_nu], 0.0);
        out.De_a = skeleton * grad.dF_dsig;
        out.De_b = skeleton * grad.flow_vector;
        const double d0 = dot(grad.flow_vector, out.De_a);
        out.plastic_denominator = d0;
        if (d0 != 0.0) {
            const double Kw = mat[mat_Kw];
            const double m[4] = {1.0, 1.0, 0.0, 1.0};
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    out.Dep.a[i][j] = skeleton.a[i][j] - out.De_b[i] * out.De_a[j] / d0 + Kw * m[i] * m[j];
        }
    }
    out.hardening_modulus = hardening_modulus(sig, kappa, mat);
}

} // namespace kestrin
