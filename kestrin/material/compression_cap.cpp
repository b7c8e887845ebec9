/*
 * Integrates the stress of a soil point bounded by a cone and an elliptical cap, and supplies the
 * matching tangent and viscoplastic rates. All three evaluate both surfaces at one state and
 * couple them through the same 2 by 2 consistency matrix. The stress update strips the pore-fluid
 * share first and restores it last, while the tangent and the relaxation expect a stress that is
 * already effective. Tolerances and substep counts come from the global model settings, and the
 * relaxation may lower the global pseudo-time step. A point without a cap pressure gets its first
 * one in begin_cap_increment.
 */
#include "material/compression_cap.h"

#include "material/effective_stress.h"
#include "material/elastic_matrix.h"
#include "material/invariants.h"
#include "material/material_matrix.h"
#include "material/material_point.h"
#include "material/stiffness_law.h"
#include "material/stress_integration.h"
#include "material/yield_function.h"

#include <cmath>

namespace kestrin {

namespace {

const double sqrt3 = std::sqrt(3.0);

// Cutting-plane iterations of one return; a return that has not met
// CritLimit by then keeps its last state (the next substep starts from it).
constexpr int max_return_iterations = 50;

// The three values advance together: a refinement level that restarts must restore all of them, or
// hardening from the discarded level would remain.
struct point_state {
    vec4 s;    // effective stress
    double k;  // the cone's hardening parameter
    double pp; // the cap's preconsolidation pressure
};

// The consistency matrix of the active surfaces at one state, cone (1) and
// cap (2): G_ij = a_i De b_j + A_i delta_ij with b_2 = a_2.
struct surface_pair {
    material_tangent cone;
    cap_state cap;
    mat4 De;
    vec4 De_a2;
    double G11, G12, G21, G22;
};

surface_pair pair_at(const material_point& pt, const cap_state& cap, const material_record& skeleton,
                     double E) {
    surface_pair out;
    material_matrix(1, pt, skeleton, E, out.cone);
    out.cap = cap;
    out.De = elastic_matrix(E, skeleton[mat_nu], 0.0);
    // The cap's flow is associated, so this one vector serves both as its stress return direction
    // and, De being symmetric, as De times its yield gradient.
    out.De_a2 = out.De * cap.gradient;
    out.G11 = out.cone.hardening_modulus + out.cone.plastic_denominator;
    // G12 is the drop of the cone's yield value per unit of cap multiplier, G21 the reverse. They
    // differ when the cone's flow direction is not its yield gradient, so neither may stand in for
    // the other.
    out.G12 = dot(out.cone.dF_dsig, out.De_a2);
    out.G21 = dot(cap.gradient, out.cone.De_b);
    out.G22 = cap.hardening + dot(cap.gradient, out.De_a2);
    return out;
}

// Multipliers of the active set {cone, cap} for the yield values F1, F2; a
// surface whose multiplier comes out negative leaves the set. False when the
// set's consistency matrix is not positive: no root.
bool active_multipliers(const surface_pair& g, double F1, double F2, bool cone, bool cap, double& l1,
                        double& l2, double& denominator) {
    l1 = l2 = 0.0;
    if (cone && cap) {
        // With G11 = 4, G22 = 2, G12 = G21 = 1 and F = (1, 3), det is 7, l1 = (2 - 3) / 7 is
        // negative and l2 = 11 / 7. The cone then leaves the set, and the cap alone gets l2 = 3 /
        // 2 instead of 11 / 7.
        const double det = g.G11 * g.G22 - g.G12 * g.G21;
        if (det > 0.0 && g.G11 > 0.0) {
            l1 = (F1 * g.G22 - g.G12 * F2) / det;
            l2 = (g.G11 * F2 - g.G21 * F1) / det;
            if (l1 >= 0.0 && l2 >= 0.0) return true;
        }
        // One surface alone: the cap where the cone's multiplier came out
        // negative, the cone where the cap's did, the farther one where the
        // pair has no positive matrix.
        if (det > 0.0 && g.G11 > 0.0)
            cone = l2 < 0.0;
        else
            cone = F1 >= F2;
        l1 = l2 = 0.0;
    }
    if (cone) {
        denominator = g.G11;
        // Written as a negated comparison so that a NaN is refused as well. The denominator is set
        // before the test because the caller records it when the root is lost.
        if (!(g.G11 > 0.0)) return false;
        l1 = F1 / g.G11;
        return true;
    }
    denominator = g.G22;
    if (!(g.G22 > 0.0)) return false;
    l2 = F2 / g.G22;
    return true;
}

// Returns the state onto the surfaces it lies beyond; false without a root.
bool return_to_surfaces(point_state& st, const material_record& skeleton) {
    const double tol = model.settings.CritLimit;
    for (int it = 0; it < max_return_iterations; ++it) {
        // Both surfaces are evaluated afresh from the updated state, since each pass solves only
        // their linearisation. A surface that was inside can thus join the set in a later pass.
        const material_point pt = material_point_at(st.s, st.k, skeleton);
        const double F1 = yield_value(pt.inv, pt.strength);
        const cap_state cap = cap_at(st.s, st.pp, skeleton);
        const bool cone = F1 > tol, on_cap = cap.F > tol;
        if (!cone && !on_cap) return true;
        const surface_pair g = pair_at(pt, cap, skeleton, tangent_modulus(skeleton, pt.inv.p));
        double l1 = 0.0, l2 = 0.0, denominator = 0.0;
        if (!active_multipliers(g, F1, cap.F, cone, on_cap, l1, l2, denominator)) {
            record_lost_root(denominator, pt.inv.p);
            return false;
        }
        // To first order this brings the active yield values to zero. For the cap alone with F =
        // 6, hardening 1 and a De a = 2, G22 is 3 and l2 is 2: the stress change lowers R by 4 and
        // pp rises by 2, which together remove the 6.
        st.s = st.s - l1 * g.cone.De_b - l2 * g.De_a2;
        st.k += l1;
        st.pp += cap.hardening * l2;
    }
    return true;
}

// Substeps of the effective-stress integration; false without a root.
bool integrate_effective(const vec4& deps, point_state& st, const material_record& skeleton) {
    const point_state start = st;
    long long n = model.settings.SSmax > 0 ? model.settings.SSmax : 1;
    double previous_norm = 0.0;
    for (int level = 0; level < max_refinement_levels; ++level, n *= 2) {
        // Each level repeats the whole increment from the committed state with twice the substeps:
        // SSmax = 4 gives 4, 8, 16 and so on. If no level meets SStol, the result of the finest
        // one stands.
        st = start;
        const vec4 d = (1.0 / static_cast<double>(n)) * deps;
        for (long long step = 0; step < n; ++step) {
            // The elastic increment is taken at the current stress, so a pressure-dependent
            // stiffness follows the path from substep to substep.
            st.s = st.s + elastic_increment(skeleton, st.s, d);
            if (!return_to_surfaces(st, skeleton)) return false;
        }
        const double N = norm4(st.s);
        // The first level has nothing to compare with, and a zero norm would make the relative
        // change a division by zero.
        if (level > 0 && (N == 0.0 || std::fabs(previous_norm - N) / N < model.settings.SStol)) break;
        previous_norm = N;
    }
    return true;
}

} // namespace

bool relaxes_point_by_point(const material_record& mat) {
    return has_stiffness_law(mat) || has_cap(mat);
}

cap_constants cap_constants_of(const material_record& mat) {
    cap_constants out;
    // A K0nc of zero means not given. A phir of 30 degrees then yields K0 = 0.5, and eta0 below
    // becomes 0.75.
    const double K0 = mat[mat_K0nc] > 0.0 ? mat[mat_K0nc] : 1.0 - std::sin(deg_to_rad(mat[mat_phir]));
    out.K0 = K0;
    const double eta0 = 3.0 * (1.0 - K0) / (1.0 + 2.0 * K0);
    const double nu = mat[mat_nu];
    // The normally consolidated path at sigma1' = p_ref.
    const double p_path = mat[mat_pref] * (1.0 + 2.0 * K0) / 3.0;
    // The modulus law takes the mean stress with tension positive, hence the minus sign on the
    // compressive path pressure.
    const double E = tangent_modulus(mat, -p_path);
    const double K = E / (3.0 * (1.0 - 2.0 * nu));
    const double G = E / (2.0 * (1.0 + nu));
    const double Eoed = mat[mat_Eoed];
    const double x = 1.0 / Eoed - (1.0 + 2.0 * K0) / (3.0 * K);
    const double y = 2.0 / (3.0 * Eoed) - (1.0 - K0) / (3.0 * G);
    out.usable = x > 0.0 && y > 0.0 && K0 > 0.0 && K0 < 1.0;
    // Unusable figures give a round cap without hardening, which keeps later divisions by alpha2
    // and c1 finite. For eta0 = 0.75 and x / y = 2, alpha2 is 1.5 and c1 is sqrt(1.375), about
    // 1.17.
    out.alpha2 = out.usable ? eta0 * x / y : 1.0;
    out.c1 = out.usable ? std::sqrt(1.0 + eta0 * y / x) : 1.0;
    out.hardening_ref = out.usable ? out.c1 * (1.0 + 2.0 * K0) / (3.0 * x) : 0.0;
    return out;
}

namespace {

double hardening_of(const material_record& mat, const cap_constants& c, double pp) {
    const double pref = mat[mat_pref];
    const double sigma1 = 3.0 * pp / (c.c1 * (1.0 + 2.0 * c.K0));
    // The floor on pressure is turned into a floor on sigma1 by the path's ratio 3 / (1 + 2 K0),
    // 1.5 for K0 = 0.5. It keeps H above zero even for pp = 0.
    const double floor = 3.0 * stiffness_floor_share * pref / (1.0 + 2.0 * c.K0);
    if (mat[mat_m] == 0.0) return c.hardening_ref;
    return c.hardening_ref * std::pow(std::fmax(sigma1, floor) / pref, mat[mat_m]);
}

} // namespace

double cap_hardening(const material_record& mat, double pp) {
    return hardening_of(mat, cap_constants_of(mat), pp);
}

cap_state cap_at(const vec4& sig, double pp, const material_record& mat) {
    const cap_constants c = cap_constants_of(mat);
    const stress_invariants inv = invar(sig);
    const invariant_gradient_set grad = invariant_gradients(sig, inv);
    const double p = -inv.p;
    const double q = sqrt3 * inv.J;
    const double R = std::sqrt(p * p + q * q / c.alpha2);
    cap_state out;
    out.F = R - pp;
    // The gradient follows by the chain rule through p and q. With alpha2 = 1, p = 3, q = 4 and pp
    // = 4, R is 5, F is 1 and the volumetric share 0.6. At R = 0 the ratios are undefined, so the
    // purely volumetric direction is used.
    if (R > 0.0) {
        out.gradient = (-p / R) * grad.dp_dsig + (sqrt3 * q / (c.alpha2 * R)) * grad.dJ_dsig;
        out.volumetric = p / R;
    } else {
        out.gradient = -1.0 * grad.dp_dsig;
        out.volumetric = 1.0;
    }
    out.hardening = hardening_of(mat, c, pp) * out.volumetric;
    return out;
}

double initial_cap_pressure(const vec4& sig, const material_record& mat) {
    if (mat[mat_pp0] > 0.0) return mat[mat_pp0];
    // With pp = 0 the yield value is R itself, which is the pressure of the cap passing through
    // sig.
    const double through = cap_at(sig, 0.0, mat).F;
    return std::fmax(through, stiffness_floor_share * mat[mat_pref]);
}

cap_result cap_stress_update(const vec4& deps, const vec4& sig0, double kappa, double pp,
                             const material_record& mat, double eps_v) {
    const double Kw = mat[mat_Kw];
    const double u_c = has_pore_fluid(mat) ? Kw * eps_v : 0.0;
    const material_record skeleton = skeleton_of(mat);
    point_state st{without_pore_part(sig0, u_c), kappa, pp};
    cap_result out;
    if (!integrate_effective(deps, st, skeleton)) {
        // The NaN stress is the only sign of failure in the result: kappa and pp keep the values
        // reached when the root was lost.
        st.s = {{NAN, NAN, NAN, NAN}};
    }
    out.kappa = st.k;
    out.pp = st.pp;
    // The pore part is rebuilt from the committed volumetric strain plus that of deps, so the
    // fluid responds linearly and takes no part in the substeps.
    out.sig_out = with_pore_part(st.s, u_c + (has_pore_fluid(mat) ? Kw * volumetric_strain(deps) : 0.0));
    out.dsig_out = out.sig_out - sig0;
    const material_point pt = material_point_at(st.s, st.k, skeleton);
    out.F_cone = yield_value(pt.inv, pt.strength);
    out.F_cap = cap_at(st.s, st.pp, skeleton).F;
    return out;
}

mat4 cap_tangent(const vec4& sig, double kappa, double pp, const material_record& mat, bool cone_active,
                 bool cap_active) {
    const material_record skeleton = skeleton_of(mat);
    const material_point pt = material_point_at(sig, kappa, skeleton);
    const double E = tangent_modulus(skeleton, pt.inv.p);
    const surface_pair g = pair_at(pt, cap_at(sig, pp, skeleton), skeleton, E);
    mat4 D = g.De;
    // Inverse of the active set's consistency matrix; a set without a
    // positive matrix keeps the elastic tangent.
    double inv11 = 0.0, inv12 = 0.0, inv21 = 0.0, inv22 = 0.0;
    // When both surfaces are active but their matrix is not positive, no single surface is tried,
    // unlike in active_multipliers.
    if (cone_active && cap_active) {
        const double det = g.G11 * g.G22 - g.G12 * g.G21;
        if (det > 0.0 && g.G11 > 0.0) {
            inv11 = g.G22 / det;
            inv12 = -g.G12 / det;
            inv21 = -g.G21 / det;
            inv22 = g.G11 / det;
        }
    } else if (cone_active && g.G11 > 0.0) {
        inv11 = 1.0 / g.G11;
    } else if (cap_active && g.G22 > 0.0) {
        inv22 = 1.0 / g.G22;
    }
    const vec4& b1 = g.cone.De_b;
    const vec4& a1 = g.cone.De_a;
    const vec4& c2 = g.De_a2; // De a2 = De b2
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            D.a[i][j] -= b1[i] * (inv11 * a1[j] + inv12 * c2[j]) + c2[i] * (inv21 * a1[j] + inv22 * c2[j]);
    // The fluid term comes after the plastic correction because yielding depends on effective
    // stress alone. The zero in m leaves the shear component free of pore pressure.
    if (has_pore_fluid(mat)) {
        const double m[4] = {1.0, 1.0, 0.0, 1.0};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) D.a[i][j] += mat[mat_Kw] * m[i] * m[j];
    }
    return D;
}

cap_relaxation cap_viscoplastic(const vec4& sig, double kappa, double pp, const material_record& mat, double E,
                                double cone_F) {
    const material_record skeleton = skeleton_of(mat);
    cap_relaxation out;
    out.cap = cap_at(sig, pp, skeleton);
    out.cone_rate = cone_F > 0.0 ? cone_F : 0.0;
    out.cap_rate = 0.0;
    out.corner = false;
    out.cone_flow = {{0.0, 0.0, 0.0, 0.0}};
    if (out.cap.F < 0.0) return out;
    const surface_pair g = pair_at(material_point_at(sig, kappa, skeleton), out.cap, skeleton, E);
    double l1 = 0.0, l2 = 0.0, denominator = 0.0;
    // A cone value below zero skips the solve and leads to the cap alone, as does a pair for which
    // no root is found.
    const bool pair = cone_F >= 0.0 && active_multipliers(g, cone_F, out.cap.F, true, true, l1, l2, denominator);
    if (pair && l1 > 0.0 && l2 <= 0.0) return out; // the cone alone, as vp_stress_update set it
    double dt = 0.0;
    if (pair && l1 > 0.0 && l2 > 0.0) {
        // Dividing by dt makes Dt = dt reproduce the multipliers exactly. With G11 = 4, G22 = 2,
        // G12 = G21 = 1 and F = (3, 2), l is (4/7, 5/7), dt is 0.25 and the rates are 16/7 and
        // 20/7.
        dt = std::fmin(1.0 / g.G11, 1.0 / g.G22);
        out.cone_rate = l1 / dt;
        out.cap_rate = l2 / dt;
        out.corner = true;
    } else {
        // The cap alone (the cone inside, or dropped by the pair).
        if (!(g.G22 > 0.0)) return out;
        l1 = 0.0;
        l2 = out.cap.F / g.G22;
        dt = 1.0 / g.G22;
        // Clears the rate preset from cone_F, which would otherwise let a cone dropped by the pair
        // go on flowing.
        out.cone_rate = 0.0;
        out.cap_rate = out.cap.F;
    }
    if (dt < model.Dt) model.Dt = dt;
    // The directions at the midpoint of the point's own return.
    const vec4 mid = sig - 0.5 * l1 * g.cone.De_b - 0.5 * l2 * g.De_a2;
    const double F = out.cap.F;
    // The argument still uses the hardening at sig, as the assignment comes after it. The yield
    // value is put back next because the rates belong to sig, not to the midpoint.
    out.cap = cap_at(mid, pp + 0.5 * out.cap.hardening * l2, skeleton);
    out.cap.F = F;
    if (out.corner) {
        material_tangent t;
        material_matrix(1, material_point_at(mid, kappa + 0.5 * l1, skeleton), skeleton, E, t);
        out.cone_flow = t.flow_vector;
    }
    return out;
}

void begin_cap_increment(element_record& el, int g) {
    if (!has_cap(el.mat)) return;
    // Zero marks a point with no pressure yet. The stored stress includes the pore part, which
    // must come off first or the cap would be placed through the total stress.
    if (!(el.gp_cap_pressure[g] > 0.0)) {
        vec4 sig = load4(el.gp_stress[g]);
        if (has_pore_fluid(el.mat))
            sig = without_pore_part(sig, el.mat[mat_Kw] * volumetric_strain(load4(el.gp_strain[g])));
        el.gp_cap_pressure[g] = initial_cap_pressure(sig, el.mat);
    }
    el.gp_cap_pressure_start[g] = el.gp_cap_pressure[g];
}

const char* cap_values_problem(const material_record& mat) {
    // These range checks also cover materials without a cap, and their negated form refuses NaN.
    // The constants are derived only after has_cap, because they divide by E_oed.
    if (!(mat[mat_Eoed] >= 0.0)) return "the cap's constrained modulus E_oed,ref must not be below 0";
    if (!(mat[mat_K0nc] >= 0.0 && mat[mat_K0nc] < 1.0)) return "the cap's K0nc must lie in 0..1 (0: 1 - sin(phir))";
    if (!(mat[mat_pp0] >= 0.0)) return "the cap's preconsolidation pressure p_p0 must not be below 0";
    if (!has_cap(mat)) return nullptr;
    if (!cap_constants_of(mat).usable)
        return "the cap's E_oed,ref is not below the elastic response of normally consolidated oedometric "
               "loading (E, nu, m and K0nc give no plastic compaction)";
    return nullptr;
}

} // namespace kestrin
