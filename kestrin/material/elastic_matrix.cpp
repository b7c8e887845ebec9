/*
 * Fills the symmetric elastic matrix from one factor f; E = 1, nu = 0.25, Kw = 0 give a = 1.2 and
 * b = G = 0.4.
 */
#include "material/elastic_matrix.h"

namespace kestrin {

mat4 elastic_matrix(double E, double nu, double Kw) {
    const double f = E / ((1.0 + nu) * (1.0 - 2.0 * nu));
    const double a = (1.0 - nu) * f + Kw;
    const double b = nu * f + Kw;
    const double G = (1.0 - 2.0 * nu) * f / 2.0;
    return {{{a, b, 0.0, b}, {b, a, 0.0, b}, {0.0, 0.0, G, 0.0}, {b, b, 0.0, a}}};
}

} // namespace kestrin
