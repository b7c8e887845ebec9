/*
 * Constant tables of sampling points and weights for integrating over the reference square or
 * triangle, where a row's position is its Gauss point index.
 */
#include "elements/gauss_rules.h"

namespace kestrin {

namespace {
constexpr double a3 = 0.7745966692414834; // sqrt(0.6)
constexpr double w_corner = 25.0 / 81.0;  // 5/9 * 5/9
constexpr double w_edge = 40.0 / 81.0;    // 5/9 * 8/9
constexpr double w_centre = 64.0 / 81.0;  // 8/9 * 8/9
constexpr double a2 = 0.5773502691896257; // sqrt(1/3)
} // namespace

const gauss_point gauss_3x3[9] = {
    {-a3, -a3, w_corner}, {a3, -a3, w_corner}, {a3, a3, w_corner}, {-a3, a3, w_corner},  {0.0, -a3, w_edge},
    {a3, 0.0, w_edge},    {0.0, a3, w_edge},   {-a3, 0.0, w_edge}, {0.0, 0.0, w_centre},
};

const gauss_point gauss_q4[4] = {
    {-a2, -a2, 1.0},
    {a2, -a2, 1.0},
    {a2, a2, 1.0},
    {-a2, a2, 1.0},
};

// Exact for quadratics: xi squared gives (0.25 + 0.25 + 0) / 6 = 1/12, the true integral.
const gauss_point gauss_t6[3] = {
    {0.5, 0.0, 1.0 / 6.0},
    {0.5, 0.5, 1.0 / 6.0},
    {0.0, 0.5, 1.0 / 6.0},
};

} // namespace kestrin
