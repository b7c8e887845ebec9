/*
 * Evaluates isotropic elasticity as a full matrix or directly as stress; both start from the same
 * factor f, so they agree when Kw is 0. The divisor vanishes at nu = 0.5.
 */
#include "material/elastic_matrix.h"

namespace kestrin {

mat4 elastic_matrix(double E, double nu, double Kw) {
    const double f = E / ((1.0 + nu) * (1.0 - 2.0 * nu));
    // Kw enters a and b alike, so a - b stays 2G.
    const double a = (1.0 - nu) * f + Kw;
    const double b = nu * f + Kw;
    const double G = (1.0 - 2.0 * nu) * f / 2.0;
    return {{{a, b, 0.0, b}, {b, a, 0.0, b}, {0.0, 0.0, G, 0.0}, {b, b, 0.0, a}}};
}

namespace {
// Since a = b + 2G, one shared volumetric term serves all three normal stresses; shear takes G
// alone.
vec4 stress_of(double b, double two_G, const vec4& eps) {
    const double volumetric = b * (eps[0] + eps[1] + eps[3]);
    return {{volumetric + two_G * eps[0], volumetric + two_G * eps[1], 0.5 * two_G * eps[2],
             volumetric + two_G * eps[3]}};
}
} // namespace

vec4 elastic_stress(double E, double nu, const vec4& eps) {
    const double f = E / ((1.0 + nu) * (1.0 - 2.0 * nu));
    return stress_of(nu * f, (1.0 - 2.0 * nu) * f, eps);
}

void elastic_stresses(double E, double nu, const vec4& eps_a, const vec4& eps_b, vec4& sig_a, vec4& sig_b) {
    const double f = E / ((1.0 + nu) * (1.0 - 2.0 * nu));
    const double b = nu * f;
    const double two_G = (1.0 - 2.0 * nu) * f;
    sig_a = stress_of(b, two_G, eps_a);
    sig_b = stress_of(b, two_G, eps_b);
}

} // namespace kestrin
