#include "material/yield_function.h"

#include "material/strength_laws.h"

#include <cmath>

namespace kestrin {

namespace {

const double sqrt3 = std::sqrt(3.0);
constexpr double flat_potential_deg = 1e-36;

// m = cos(theta) - sin(theta) sin(alpha) / sqrt 3
double shape_denominator(double theta, double sin_alpha) {
    return std::cos(theta) - std::sin(theta) * sin_alpha / sqrt3;
}

double effective_dilatancy(double psi_deg) {
    return psi_deg == 0.0 ? flat_potential_deg : psi_deg;
}

// g(theta, phi) * (c / tan(phi) - p), written without tan(phi).
double strength_term(double theta, double p, double phi_deg, double c) {
    const double phi = deg_to_rad(phi_deg);
    return (c * std::cos(phi) - p * std::sin(phi)) / shape_denominator(theta, std::sin(phi));
}

} // namespace

double mc_shape(double theta, double alpha_deg) {
    const double s = std::sin(deg_to_rad(alpha_deg));
    return s / shape_denominator(theta, s);
}

double yield_value(const vec4& sig, double phi_deg, double c) {
    const double J = std::sqrt(j2_invariant(sig));
    return J - strength_term(lode_angle(sig), mean_stress(sig), phi_deg, c);
}

double dF_dphi(const vec4& sig, double kappa, const material_record& mat) {
    const double phi = deg_to_rad(friction_angle(kappa, mat));
    const double c = cohesion(kappa, mat);
    const double theta = lode_angle(sig);
    const double p = mean_stress(sig);
    const double m = shape_denominator(theta, std::sin(phi));
    return (std::cos(theta) * (p * std::cos(phi) + c * std::sin(phi)) - c * std::sin(theta) / sqrt3) /
           (m * m);
}

double dF_dc(const vec4& sig, double kappa, const material_record& mat) {
    // -g / tan(phi) = -cos(phi) / m
    const double phi = deg_to_rad(friction_angle(kappa, mat));
    return -std::cos(phi) / shape_denominator(lode_angle(sig), std::sin(phi));
}

double potential_apex(const vec4& sig, double phi_deg, double psi_deg, double c) {
    const double theta = lode_angle(sig);
    const double p = mean_stress(sig);
    return p + strength_term(theta, p, phi_deg, c) / mc_shape(theta, effective_dilatancy(psi_deg));
}

flow_gradients smooth_gradients(const vec4& sig, const invariant_gradient_set& inv, double phi_deg,
                                double psi_deg, double c) {
    const double theta = lode_angle(sig);
    const double p = mean_stress(sig);
    const double st = std::sin(theta), ct = std::cos(theta);

    const double phi = deg_to_rad(phi_deg);
    const double sphi = std::sin(phi), cphi = std::cos(phi);
    const double m = ct - st * sphi / sqrt3;
    const double F_theta = (p * sphi - c * cphi) * (st + ct * sphi / sqrt3) / (m * m);

    // The theta term of the potential uses psi itself, so it vanishes exactly for psi = 0.
    const double spsi = std::sin(deg_to_rad(psi_deg));
    const double w = ct - st * spsi / sqrt3;
    const double t = potential_apex(sig, phi_deg, psi_deg, c);
    const double Q_theta = spsi * (st + ct * spsi / sqrt3) * (p - t) / (w * w);

    flow_gradients out;
    out.dF_dsig = inv.dJ_dsig + mc_shape(theta, phi_deg) * inv.dp_dsig + F_theta * inv.dtheta_dsig;
    out.flow_vector =
        inv.dJ_dsig + mc_shape(theta, effective_dilatancy(psi_deg)) * inv.dp_dsig + Q_theta * inv.dtheta_dsig;
    return out;
}

flow_gradients corner_gradients(double theta, const invariant_gradient_set& inv, double phi_deg,
                                double psi_deg) {
    const double sphi = std::sin(deg_to_rad(phi_deg));
    const double spsi = std::sin(deg_to_rad(psi_deg));
    // Drucker-Prager cone through the compression (theta > 0) or extension corner.
    const double side = std::sin(theta) > 0.0 ? -1.0 : 1.0;
    const double kF = 2.0 * sqrt3 * sphi / (3.0 + side * sphi);
    const double kQ = 2.0 * sqrt3 * spsi / (3.0 + side * spsi);
    flow_gradients out;
    out.dF_dsig = inv.dJ_dsig + kF * inv.dp_dsig;
    out.flow_vector = inv.dJ_dsig + kQ * inv.dp_dsig;
    return out;
}

} // namespace kestrin
