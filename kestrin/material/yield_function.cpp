/*
 * Evaluates the Mohr-Coulomb surface, its slopes in stress and in strength, and the potential that
 * gives the flow direction. One ratio, strength over shape denominator, links them: the yield
 * value subtracts it from J, and the potential's apex is placed with it before the smooth
 * gradients take their theta term. Smooth and corner gradients are alternatives, and the caller
 * picks one by Lode angle. No state is kept between calls.
 */
#include "material/yield_function.h"

#include <cmath>

namespace kestrin {

namespace {

const double sqrt3 = std::sqrt(3.0);

// m = cos(theta) - sin(theta) sin(alpha) / sqrt 3
double shape_denominator(const stress_invariants& inv, double sin_alpha) {
    // Callers divide by this, so it must stay positive. For theta within 30 degrees and a sine of
    // at most 1 it is at least 0.866 - 0.5 / 1.732 = 0.577.
    return inv.cos_theta - inv.sin_theta * sin_alpha / sqrt3;
}

// g(theta, phi) * (c / tan(phi) - p), written without tan(phi).
double strength_term(const stress_invariants& inv, const mobilised_strength& s) {
    return (s.c * s.cos_phi - inv.p * s.sin_phi) / shape_denominator(inv, s.sin_phi);
}

} // namespace

double mc_shape(double theta, double alpha_deg) {
    const double s = std::sin(deg_to_rad(alpha_deg));
    return s / (std::cos(theta) - std::sin(theta) * s / sqrt3);
}

// Example: phi = 30, c = 10, p = -20 and theta = 0 give a strength of 8.66 + 10 = 18.66, so J = 15
// yields F = -3.66, elastic.
double yield_value(const stress_invariants& inv, const mobilised_strength& s) {
    return inv.J - strength_term(inv, s);
}

double yield_value(const vec4& sig, double phi_deg, double c) {
    return yield_value(invar(sig), strength_of(phi_deg, c, 0.0)); // psi is not read
}

// Quotient rule on the strength term. The denominator depends on phi too; its share cancels the p
// terms in sin(theta) and, through sin^2 + cos^2 = 1, leaves only c sin(theta) / sqrt 3.
double dF_dphi(const stress_invariants& inv, const mobilised_strength& s) {
    const double m = shape_denominator(inv, s.sin_phi);
    return (inv.cos_theta * (inv.p * s.cos_phi + s.c * s.sin_phi) - s.c * inv.sin_theta / sqrt3) / (m * m);
}

double dF_dc(const stress_invariants& inv, const mobilised_strength& s) {
    // -g / tan(phi) = -cos(phi) / m
    return -s.cos_phi / shape_denominator(inv, s.sin_phi);
}

double dF_dphi(const vec4& sig, double kappa, const material_record& mat) {
    return dF_dphi(invar(sig), mobilised_strengths(kappa, mat));
}

double dF_dc(const vec4& sig, double kappa, const material_record& mat) {
    return dF_dc(invar(sig), mobilised_strengths(kappa, mat));
}

// The strength term stands in for J, so the potential passes through the stress only where F = 0.
// With psi = phi the result is c / tan(phi): for phi = 30, c = 10, p = -20, theta = 0 it is -20 +
// 18.66 / 0.5 = 17.32.
double potential_apex(const stress_invariants& inv, const mobilised_strength& s) {
    const double g_psi = s.sin_psi_cone / shape_denominator(inv, s.sin_psi_cone);
    return inv.p + strength_term(inv, s) / g_psi;
}

double potential_apex(const vec4& sig, double phi_deg, double psi_deg, double c) {
    return potential_apex(invar(sig), strength_of(phi_deg, c, psi_deg));
}

flow_gradients smooth_gradients(const stress_invariants& inv, const invariant_gradient_set& grad,
                                const mobilised_strength& s) {
    const double p = inv.p;
    const double st = inv.sin_theta, ct = inv.cos_theta;

    const double sphi = s.sin_phi, cphi = s.cos_phi;
    const double m = ct - st * sphi / sqrt3;
    const double F_theta = (p * sphi - s.c * cphi) * (st + ct * sphi / sqrt3) / (m * m);

    // The theta term of the potential uses psi itself, so it vanishes exactly for psi = 0.
    const double spsi = s.sin_psi;
    const double w = ct - st * spsi / sqrt3;
    const double t = potential_apex(inv, s);
    // For psi = 0 the apex is enormous but finite, so the zero sine gives 0 here and not NaN.
    const double Q_theta = spsi * (st + ct * spsi / sqrt3) * (p - t) / (w * w);

    const double g_phi = sphi / m;
    const double g_psi = s.sin_psi_cone / shape_denominator(inv, s.sin_psi_cone);
    flow_gradients out;
    out.dF_dsig = grad.dJ_dsig + g_phi * grad.dp_dsig + F_theta * grad.dtheta_dsig;
    out.flow_vector = grad.dJ_dsig + g_psi * grad.dp_dsig + Q_theta * grad.dtheta_dsig;
    return out;
}

flow_gradients corner_gradients(const stress_invariants& inv, const invariant_gradient_set& grad,
                                const mobilised_strength& s) {
    const double sphi = s.sin_phi;
    const double spsi = s.sin_psi;
    // Drucker-Prager cone through the compression (theta > 0) or extension corner.
    const double side = inv.sin_theta > 0.0 ? -1.0 : 1.0;
    // These slopes equal g at theta = +30 or -30 degrees, so the cone meets the surface at that
    // corner: phi = 30 gives 1.732 / 2.5 = 0.693 in compression and 1.732 / 3.5 = 0.495 in
    // extension.
    const double kF = 2.0 * sqrt3 * sphi / (3.0 + side * sphi);
    const double kQ = 2.0 * sqrt3 * spsi / (3.0 + side * spsi);
    flow_gradients out;
    out.dF_dsig = grad.dJ_dsig + kF * grad.dp_dsig;
    out.flow_vector = grad.dJ_dsig + kQ * grad.dp_dsig;
    return out;
}

flow_gradients smooth_gradients(const vec4& sig, const invariant_gradient_set& grad, double phi_deg,
                                double psi_deg, double c) {
    return smooth_gradients(invar(sig), grad, strength_of(phi_deg, c, psi_deg));
}

flow_gradients corner_gradients(double theta, const invariant_gradient_set& grad, double phi_deg,
                                double psi_deg) {
    // p and J stay zero and cohesion is passed as 0, because the corner form reads only sin(theta)
    // and the two strength sines.
    stress_invariants inv{};
    inv.theta = theta;
    inv.sin_theta = std::sin(theta);
    inv.cos_theta = std::cos(theta);
    return corner_gradients(inv, grad, strength_of(phi_deg, 0.0, psi_deg));
}

} // namespace kestrin
