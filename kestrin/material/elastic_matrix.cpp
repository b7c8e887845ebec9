#include "material/elastic_matrix.h"

namespace kestrin {

mat4 elastic_matrix(double E, double nu, double Kw) {
    const double f = E / ((1.0 + nu) * (1.0 - 2.0 * nu));
    const double a = (1.0 - nu) * f + Kw;
    const double b = nu * f + Kw;
    const double G = (1.0 - 2.0 * nu) * f / 2.0;
    return {{{a, b, 0.0, b}, {b, a, 0.0, b}, {0.0, 0.0, G, 0.0}, {b, b, 0.0, a}}};
}

vec4 elastic_stress(double E, double nu, const vec4& eps) {
    const double f = E / ((1.0 + nu) * (1.0 - 2.0 * nu));
    const double b = nu * f;
    const double two_G = (1.0 - 2.0 * nu) * f;
    const double volumetric = b * (eps[0] + eps[1] + eps[3]);
    return {{volumetric + two_G * eps[0], volumetric + two_G * eps[1], 0.5 * two_G * eps[2],
             volumetric + two_G * eps[3]}};
}

} // namespace kestrin
