#include "material/stiffness_law.h"

#include "material/effective_stress.h"
#include "material/elastic_matrix.h"
#include "material/invariants.h"

#include <cmath>

namespace kestrin {

namespace {

// The law in compression-positive terms: dp'/d(eps') = k p'^m above the
// floor (k = E_ref / (3 (1 - 2 nu) p_ref^m)), k_f below it.
struct bulk_law {
    double m;
    double k;
    double floor;
    double k_floor;
};

bulk_law bulk_law_of(const material_record& mat) {
    bulk_law law;
    law.m = mat[mat_m];
    const double pref = mat[mat_pref];
    const double c = 1.0 / (3.0 * (1.0 - 2.0 * mat[mat_nu]));
    law.k = c * mat[mat_E] / std::pow(pref, law.m);
    law.floor = stiffness_floor_share * pref;
    law.k_floor = c * mat[mat_E] * std::pow(stiffness_floor_share, law.m);
    return law;
}

// Change of p' along the power law from p' = p0 (at or above the floor) over
// the compression-positive volumetric strain e, which does not take p' below
// the floor. expm1 and log1p keep the small changes of small steps exact.
double power_law_change(const bulk_law& law, double p0, double e) {
    if (law.m == 1.0) return p0 * std::expm1(law.k * e);
    const double n = 1.0 - law.m;
    const double x = n * law.k * e * std::pow(p0, -n);
    return p0 * std::expm1(std::log1p(x) / n);
}

// Compression-positive strain that takes p' from p0 (above the floor) down
// to the floor along the power law; negative.
double strain_to_floor(const bulk_law& law, double p0) {
    if (law.m == 1.0) return std::log(law.floor / p0) / law.k;
    const double n = 1.0 - law.m;
    return (std::pow(law.floor, n) - std::pow(p0, n)) / (n * law.k);
}

// Change of p' from p0 over the compression-positive volumetric strain e.
double mean_stress_change(const bulk_law& law, double p0, double e) {
    if (p0 < law.floor) {
        // Linear below the floor; loading may carry the point above it.
        const double to_floor = (law.floor - p0) / law.k_floor;
        if (e <= to_floor) return law.k_floor * e;
        return (law.floor - p0) + power_law_change(law, law.floor, e - to_floor);
    }
    if (e >= 0.0) return power_law_change(law, p0, e);
    const double to_floor = strain_to_floor(law, p0);
    if (e >= to_floor) return power_law_change(law, p0, e);
    return (law.floor - p0) + law.k_floor * (e - to_floor);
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
    if (deps_v == 0.0) return tangent_modulus(mat, p);
    const bulk_law law = bulk_law_of(mat);
    const double e = -deps_v;
    const double dp = mean_stress_change(law, -p, e);
    return 3.0 * (1.0 - 2.0 * mat[mat_nu]) * dp / e;
}

mat4 tangent_elastic_matrix(const material_record& mat, double p) {
    return elastic_matrix(tangent_modulus(mat, p), mat[mat_nu], mat[mat_Kw]);
}

vec4 elastic_increment(const material_record& mat, const vec4& sig, const vec4& deps) {
    const double E = secant_modulus(mat, mean_stress(sig), volumetric_strain(deps));
    return elastic_matrix(E, mat[mat_nu], mat[mat_Kw]) * deps;
}

} // namespace kestrin
