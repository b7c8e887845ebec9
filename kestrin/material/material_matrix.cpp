/*
 * Builds the stiffness of a material point together with the vectors and scalars of its plastic
 * flow. A call with stress and kappa takes a shortcut in elastic modes; otherwise it derives the
 * point's invariants and strengths and passes them on. The overloads then settle E and end in the
 * one that takes E explicitly, where the elastic matrix is written first and corrected only if
 * plastic flow has a usable denominator.
 */
#include "material/material_matrix.h"

#include "material/effective_stress.h"
#include "material/elastic_matrix.h"
#include "material/invariants.h"
#include "material/stiffness_law.h"
#include "material/strength_laws.h"
#include "material/yield_function.h"

#include <cmath>

namespace kestrin {

// The minus sign makes A positive when growing strength lowers F. dphi_dkappa is per radian of
// friction angle, not per degree.
double hardening_modulus(const material_point& pt, const material_record& mat) {
    return -(dc_dkappa(pt.kappa, mat) * dF_dc(pt.inv, pt.strength) +
             dphi_dkappa(pt.kappa, mat) * dF_dphi(pt.inv, pt.strength));
}

double hardening_modulus(const vec4& sig, double kappa, const material_record& mat) {
    return hardening_modulus(material_point_at(sig, kappa, mat), mat);
}

void material_matrix(int mode, const vec4& sig, double kappa, const material_record& mat,
                     material_tangent& out) {
    // Elastic modes return before any strength is evaluated, so kappa has no effect here; sig
    // matters only through its mean, and only with a stiffness law.
    if (mode != 1) {
        out.De = has_stiffness_law(mat) ? tangent_elastic_matrix(mat, mean_stress(sig))
                                        : elastic_matrix(mat[mat_E], mat[mat_nu], mat[mat_Kw]);
        out.Dep = out.De;
        return;
    }
    material_matrix(mode, material_point_at(sig, kappa, mat), mat, out);
}

void material_matrix(int mode, const material_point& pt, const material_record& mat, material_tangent& out) {
    // E of the point's (effective) mean stress when the stiffness follows it.
    material_matrix(mode, pt, mat, tangent_modulus(mat, pt.inv.p), out);
}

void material_matrix(int mode, const material_point& pt, const material_record& mat, double E,
                     material_tangent& out) {
    out.De = elastic_matrix(E, mat[mat_nu], mat[mat_Kw]);
    out.Dep = out.De;
    if (mode != 1) return;

    const invariant_gradient_set inv = invariant_gradients(pt.sig, pt.inv);
    // The Lode-angle gradient is singular at theta = ±pi/6, so points beyond the sine threshold on
    // either side take the corner form.
    const flow_gradients grad = std::fabs(pt.inv.sin_theta) > corner_sin_theta
                                    ? corner_gradients(pt.inv, inv, pt.strength)
                                    : smooth_gradients(pt.inv, inv, pt.strength);

    out.dF_dsig = grad.dF_dsig;
    out.flow_vector = grad.flow_vector;
    if (!has_pore_fluid(mat)) {
        out.De_a = out.De * grad.dF_dsig;
        out.De_b = out.De * grad.flow_vector;
        const double d0 = dot(grad.flow_vector, out.De_a);
        out.plastic_denominator = d0;
        if (d0 != 0.0) {
            // The row follows the flow vector and the column the yield gradient, so Dep is
            // unsymmetric whenever the two differ.
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) out.Dep.a[i][j] = out.De.a[i][j] - out.De_b[i] * out.De_a[j] / d0;
        }
    } else {
        // Only the skeleton flows; the pore fluid adds its elastic Kw m m^T.
        const mat4 skeleton = elastic_matrix(E, mat[mat_nu], 0.0);
        out.De_a = skeleton * grad.dF_dsig;
        out.De_b = skeleton * grad.flow_vector;
        const double d0 = dot(grad.flow_vector, out.De_a);
        out.plastic_denominator = d0;
        // With d0 zero, Dep keeps the De assigned above, which already holds the Kw term.
        if (d0 != 0.0) {
            const double Kw = mat[mat_Kw];
            const double m[4] = {1.0, 1.0, 0.0, 1.0};
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    out.Dep.a[i][j] = skeleton.a[i][j] - out.De_b[i] * out.De_a[j] / d0 + Kw * m[i] * m[j];
        }
    }
    out.hardening_modulus = hardening_modulus(pt, mat);
}

} // namespace kestrin
