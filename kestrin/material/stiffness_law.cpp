#include "material/stiffness_law.h"

#include "material/effective_stress.h"
#include "material/elastic_matrix.h"
#include "material/invariants.h"

#include <cmath>

namespace kestrin {

namespace {

// Below this |z|, z = K0 e / p0 the first-order relative change of p', the
// power law's change is summed as a series of series_terms terms, at a
// fraction of the price of log1p and expm1: the first term left out is about
// z^9 / 9!, below 1e-19 of the sum. Most stress updates of a run are such
// small steps.
constexpr double series_limit = 0.02;
constexpr int series_terms = 8;

// Change of p' (compression positive) along the power law from p0, at or
// above the floor, whose bulk modulus there is K0, over the compression-
// positive volumetric strain e: with n = 1 - m, p'^n grows by n K0 p0^-m e,
// so p1 / p0 = (1 + n K0 e / p0)^(1/n) (exp(K0 e / p0) for m = 1). expm1 and
// log1p keep the small changes of small steps exact. An unloading that would
// take p' to zero or below gives -p0.
double power_law_change(double m, double p0, double K0, double e) {
    if (m == 1.0) {
        const double z = K0 * e / p0;
        if (std::fabs(z) < series_limit) {
            // exp(z) - 1 by its series, the terms below 1e-16 of the sum left out
            double term = z, sum = z;
            for (int k = 2; k <= series_terms; ++k) sum += (term *= z / k);
            return p0 * sum;
        }
        return p0 * std::expm1(z);
    }
    const double n = 1.0 - m;
    const double x = n * K0 * e / p0;
    if (std::fabs(K0 * e / p0) < series_limit) {
        // (1 + x)^(1/n) - 1 by the binomial series
        const double a = 1.0 / n;
        double term = a * x, sum = term;
        // A whole 1 / n (m 0.5: the square) ends the series exactly.
        for (int k = 2; k <= series_terms && term != 0.0; ++k) sum += (term *= (a - (k - 1)) * x / k);
        return p0 * sum;
    }
    if (!(x > -1.0)) return -p0;
    return p0 * std::expm1(std::log1p(x) / n);
}

// Change of p' from p0 over the compression-positive volumetric strain e,
// K0 the bulk modulus at p0 (the floor's below the floor).
double mean_stress_change(const material_record& mat, double p0, double K0, double e) {
    const double m = mat[mat_m];
    const double floor = stiffness_floor_share * mat[mat_pref];
    if (p0 < floor) {
        // Linear below the floor; loading may carry the point above it,
        // where the law starts with the same modulus.
        const double to_floor = (floor - p0) / K0;
        if (e <= to_floor) return K0 * e;
        return (floor - p0) + power_law_change(m, floor, K0, e - to_floor);
    }
    const double dp = power_law_change(m, p0, K0, e);
    if (e >= 0.0 || p0 + dp >= floor) return dp;
    // Unloaded through the floor: the power law down to it, linear beyond.
    const double ratio = floor / p0;
    const double to_floor =
        m == 1.0 ? p0 * std::log(ratio) / K0 : p0 * (std::pow(ratio, 1.0 - m) - 1.0) / ((1.0 - m) * K0);
    const double K_floor = K0 * std::pow(ratio, m);
    return (floor - p0) + K_floor * (e - to_floor);
}

} // namespace

double tangent_modulus(const material_record& mat, double p) {
    if (!has_stiffness_law(mat)) return mat[mat_E];
    const double pref = mat[mat_pref];
    const double p_eff = std::fmax(-p, stiffness_floor_share * pref);
    return mat[mat_E] * std::pow(p_eff / pref, mat[mat_m]);
}

double secant_modulus(const material_record& mat, double p, double deps_v) {
    if (!has_stiffness_law(mat)) return mat[mat_E];
    return secant_modulus_from(mat, p, tangent_modulus(mat, p), deps_v);
}

double secant_modulus_from(const material_record& mat, double p, double E_at_p, double deps_v) {
    if (!has_stiffness_law(mat)) return mat[mat_E];
    if (deps_v == 0.0) return E_at_p;
    const double c = 3.0 * (1.0 - 2.0 * mat[mat_nu]);
    const double e = -deps_v;
    return c * mean_stress_change(mat, -p, E_at_p / c, e) / e;
}

mat4 tangent_elastic_matrix(const material_record& mat, double p) {
    return elastic_matrix(tangent_modulus(mat, p), mat[mat_nu], mat[mat_Kw]);
}

vec4 elastic_increment(const material_record& mat, const vec4& sig, const vec4& deps) {
    const double E = secant_modulus(mat, mean_stress(sig), volumetric_strain(deps));
    return elastic_matrix(E, mat[mat_nu], mat[mat_Kw]) * deps;
}

} // namespace kestrin
