/*
 * Reduces a stress to its invariants and differentiates them. invar works out the mean stress, J2
 * and J3 first and derives J and the Lode angle from them; the gradient routine reuses that set,
 * so the set handed in must belong to the same sig. The single-value functions go through the same
 * helpers.
 */
#include "material/invariants.h"

#include <algorithm>
#include <cmath>

namespace kestrin {

namespace {

const double sqrt3 = std::sqrt(3.0);

// J3 of sig, whose mean stress is p.
double j3_about(const vec4& sig, double p) {
    const double sr = sig[0] - p, sz = sig[1] - p, st = sig[3] - p;
    return st * (sr * sz - sig[2] * sig[2]);
}

double lode_angle_of(double J, double J3) {
    if (J <= hydrostatic_J) return 0.0;
    double s = 3.0 * sqrt3 * J3 / (2.0 * J * J * J);
    // Rounding can push s just past 1 in a triaxial state, where asin would return NaN. Example:
    // sr = st = 1, sz = -2 without shear give J2 = 3, J3 = -2, s = -1 and so +pi/6.
    s = std::clamp(s, -1.0, 1.0);
    return -std::asin(s) / 3.0;
}

} // namespace

double mean_stress(const vec4& sig) {
    return (sig[0] + sig[1] + sig[3]) / 3.0;
}

double j2_invariant(const vec4& sig) {
    const double d_tr = sig[3] - sig[0];
    const double d_rz = sig[0] - sig[1];
    const double d_zt = sig[1] - sig[3];
    return (d_tr * d_tr + d_rz * d_rz + d_zt * d_zt) / 6.0 + sig[2] * sig[2];
}

double j3_invariant(const vec4& sig) {
    return j3_about(sig, mean_stress(sig));
}

double lode_angle(const vec4& sig) {
    return lode_angle_of(std::sqrt(j2_invariant(sig)), j3_invariant(sig));
}

stress_invariants invar(const vec4& sig) {
    stress_invariants inv;
    inv.p = mean_stress(sig);
    inv.J2 = j2_invariant(sig);
    inv.J = std::sqrt(inv.J2);
    inv.J3 = j3_about(sig, inv.p);
    inv.theta = lode_angle_of(inv.J, inv.J3);
    inv.sin_theta = std::sin(inv.theta);
    inv.cos_theta = std::cos(inv.theta);
    return inv;
}

invariant_gradient_set invariant_gradients(const vec4& sig) {
    return invariant_gradients(sig, invar(sig));
}

invariant_gradient_set invariant_gradients(const vec4& sig, const stress_invariants& inv) {
    invariant_gradient_set out{};
    out.dp_dsig = {{1.0 / 3.0, 1.0 / 3.0, 0.0, 1.0 / 3.0}};

    const double p = inv.p;
    const double sr = sig[0] - p, sz = sig[1] - p, st = sig[3] - p, t = sig[2];
    const double J2 = inv.J2;
    const double J = inv.J;
    const double J3 = inv.J3;

    // The deviators sum to zero, which turns -sr (sz + st) into sr * sr. Set before the
    // hydrostatic return because J3, a polynomial, has a gradient there too.
    out.dJ3_dsig = {{(sr * sr + 2.0 * sz * st + t * t) / 3.0, (sz * sz + 2.0 * sr * st + t * t) / 3.0,
                     -2.0 * t * st, (st * st + 2.0 * sr * sz - 2.0 * t * t) / 3.0}};
    if (J <= hydrostatic_J) return out; // dJ_dsig and dtheta_dsig stay zero

    out.dJ_dsig = {{sr / (2.0 * J), sz / (2.0 * J), t / J, st / (2.0 * J)}};
    // D vanishes at the corners of the hexagon, where the corner gradients
    // are used instead and dtheta_dsig is not read.
    const double D = std::sqrt(4.0 * J2 * J2 * J2 - 27.0 * J3 * J3);
    // Chain rule through J3 and J. D equals 2 J^3 cos(3 theta), the cosine coming from the
    // derivative of asin.
    out.dtheta_dsig = (-sqrt3 / D) * out.dJ3_dsig + (3.0 * sqrt3 * J3 / (D * J)) * out.dJ_dsig;
    return out;
}

} // namespace kestrin
