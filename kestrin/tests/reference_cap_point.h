// An independent integration, at one material point in a triaxial
// compression test at constant cell pressure, of the Mohr-Coulomb model of
// reference_point.h closed by the compression cap, written from the laws'
// definitions and sharing no code with the solver:
//
//   F_c = sqrt(p'^2 + q^2 / alpha^2) - p_p,  associated flow,
//   dp_p = H(p_p) d(eps_v^pc),  H = H_ref (sigma1_nc / p_ref)^m,
//
// p' and q compression positive, sigma1_nc = 3 p_p / (c1 (1 + 2 K0)) the
// axial stress of the normally consolidated oedometric state on the cap,
// floored at 3 p_ref / (100 (1 + 2 K0)). alpha, c1 and H_ref come from
// E_oed,ref and K0nc: per unit d sigma1 on that path the plastic strains
// x = 1/E_oed - (1 + 2 K0) / (3 K) (volumetric) and y = 2 / (3 E_oed) - (1 -
// K0) / (3 G) (eps_s) flow along the cap's normal, alpha^2 = eta0 x / y with
// eta0 = 3 (1 - K0) / (1 + 2 K0), c1 = sqrt(1 + eta0 y / x), H_ref = c1 (1 +
// 2 K0) / (3 x), K and G of E at the path's p' for sigma1 = p_ref.
//
// Forward Euler on the tangent of the active surfaces (a surface is active on
// it and loading: a negative multiplier takes it out of the set), in many
// small increments, each followed by a return onto both surfaces at fixed
// strain.
#pragma once

#include "reference_point.h"

namespace reference {

struct cap {
    double Eoed_ref, K0nc; // K0nc 0: 1 - sin(phi_r)
    double alpha2 = 0.0, c1 = 0.0, H_ref = 0.0, K0 = 0.0;
};

inline cap cap_of(const model& m, double Eoed_ref, double K0nc) {
    cap c{Eoed_ref, K0nc};
    c.K0 = K0nc > 0.0 ? K0nc : 1.0 - std::sin(radians(m.phi_deg.residual));
    const double eta0 = 3.0 * (1.0 - c.K0) / (1.0 + 2.0 * c.K0);
    const double p = m.p_ref * (1.0 + 2.0 * c.K0) / 3.0;
    const double E = m.E * std::pow(std::max(p, 0.01 * m.p_ref) / m.p_ref, m.m);
    const double K = E / (3.0 * (1.0 - 2.0 * m.nu)), G = E / (2.0 * (1.0 + m.nu));
    const double x = 1.0 / Eoed_ref - (1.0 + 2.0 * c.K0) / (3.0 * K);
    const double y = 2.0 / (3.0 * Eoed_ref) - (1.0 - c.K0) / (3.0 * G);
    c.alpha2 = eta0 * x / y;
    c.c1 = std::sqrt(1.0 + eta0 * y / x);
    c.H_ref = c.c1 * (1.0 + 2.0 * c.K0) / (3.0 * x);
    return c;
}

struct cap_point {
    point pt;
    double pp;
};

// The cap's value, gradient (principal r, z, theta; tension positive) and
// -dF/dlambda at a state.
struct cap_surface {
    double F, a[3], A;
};
inline cap_surface cap_at(const model& m, const cap& c, const double* s, double pp) {
    const double p = -(s[0] + s[1] + s[2]) / 3.0;
    const double q = s[0] - s[1];
    const double R = std::sqrt(p * p + q * q / c.alpha2);
    cap_surface out{};
    out.F = R - pp;
    const double dq[3] = {0.5, -1.0, 0.5};
    for (int i = 0; i < 3; ++i) out.a[i] = -(p / R) / 3.0 + q / (c.alpha2 * R) * dq[i];
    const double sigma1 = std::max(3.0 * pp / (c.c1 * (1.0 + 2.0 * c.K0)), 3.0 * 0.01 * m.p_ref / (1.0 + 2.0 * c.K0));
    out.A = c.H_ref * std::pow(sigma1 / m.p_ref, m.m) * p / R;
    return out;
}

// The multipliers' matrix G_ij = a_i D b_j + A_i delta_ij of the surfaces in
// `on` (0 cone, 1 cap), its inverse in Ginv; false when not positive.
struct pair_state {
    tangent cone;
    cap_surface capf;
    double Db[2][3], aD[2][3], G[2][2];
};
inline pair_state pair_of(const model& m, const cap& c, const cap_point& cp) {
    pair_state ps{};
    ps.cone = tangent_at(m, cp.pt);
    ps.capf = cap_at(m, c, cp.pt.s, cp.pp);
    const double* a[2] = {ps.cone.a, ps.capf.a};
    const double* b[2] = {ps.cone.b, ps.capf.a};
    const double A[2] = {ps.cone.A, ps.capf.A};
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 3; ++i) {
            ps.Db[k][i] = ps.aD[k][i] = 0.0;
            for (int j = 0; j < 3; ++j) {
                ps.Db[k][i] += ps.cone.D[i][j] * b[k][j];
                ps.aD[k][i] += a[k][j] * ps.cone.D[j][i];
            }
        }
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k) s += a[i][k] * ps.Db[j][k];
            ps.G[i][j] = s + (i == j ? A[i] : 0.0);
        }
    return ps;
}

// Multipliers of the active set for the "loads" r_i (a_i D de, or F_i in a
// return); drops a surface whose multiplier is negative.
inline void multipliers(const pair_state& ps, const double* r, bool* on, double* l) {
    for (int pass = 0; pass < 3; ++pass) {
        l[0] = l[1] = 0.0;
        if (on[0] && on[1]) {
            const double det = ps.G[0][0] * ps.G[1][1] - ps.G[0][1] * ps.G[1][0];
            l[0] = (r[0] * ps.G[1][1] - ps.G[0][1] * r[1]) / det;
            l[1] = (ps.G[0][0] * r[1] - ps.G[1][0] * r[0]) / det;
            if (l[0] < 0.0) on[0] = false;
            else if (l[1] < 0.0) on[1] = false;
            else return;
            continue;
        }
        for (int k = 0; k < 2; ++k)
            if (on[k]) {
                l[k] = r[k] / ps.G[k][k];
                if (l[k] < 0.0) on[k] = false, l[k] = 0.0;
            }
        return;
    }
}

// Drained (Kw 0) or undrained triaxial compression from the isotropic cell
// pressure, normally consolidated (p_p the cell pressure), axial strain
// (compression positive) to end_strain in `increments`.
inline std::vector<sample> triaxial_with_cap(const model& m, const cap& c, double cell_pressure, double end_strain,
                                             int increments, int every) {
    cap_point cp{{{-cell_pressure, -cell_pressure, -cell_pressure}, {0.0, 0.0, 0.0}, 0.0}, cell_pressure};
    std::vector<sample> out;
    const double dez = -end_strain / increments;
    const double scale = std::max(cell_pressure, 1.0);
    auto record = [&]() {
        const double ev = cp.pt.e[0] + cp.pt.e[1] + cp.pt.e[2];
        out.push_back({-cp.pt.e[1], cp.pt.s[0] - cp.pt.s[1], ev, m.Kw * ev});
    };
    record();
    for (int i = 1; i <= increments; ++i) {
        const pair_state ps = pair_of(m, c, cp);
        bool on[2] = {yield(m, cp.pt.s, cp.pt.kappa) > -1.0e-9 * scale, ps.capf.F > -1.0e-9 * scale};
        const double ev = cp.pt.e[0] + cp.pt.e[1] + cp.pt.e[2];
        double de[3] = {0.0, dez, 0.0}, l[2] = {0.0, 0.0};
        // The active set and the radial strain that keeps the radial total
        // stress at the cell pressure, found together.
        for (int pass = 0; pass < 4; ++pass) {
            double Dep[3][3];
            double Ginv[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
            if (on[0] && on[1]) {
                const double det = ps.G[0][0] * ps.G[1][1] - ps.G[0][1] * ps.G[1][0];
                Ginv[0][0] = ps.G[1][1] / det, Ginv[0][1] = -ps.G[0][1] / det;
                Ginv[1][0] = -ps.G[1][0] / det, Ginv[1][1] = ps.G[0][0] / det;
            } else {
                for (int k = 0; k < 2; ++k)
                    if (on[k]) Ginv[k][k] = 1.0 / ps.G[k][k];
            }
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) {
                    double s = ps.cone.D[a][b];
                    for (int x = 0; x < 2; ++x)
                        for (int y = 0; y < 2; ++y) s -= ps.Db[x][a] * Ginv[x][y] * ps.aD[y][b];
                    Dep[a][b] = s;
                }
            const double lhs = Dep[0][0] + Dep[0][2] + 2.0 * m.Kw;
            const double rhs = -cell_pressure - cp.pt.s[0] - m.Kw * ev - (Dep[0][1] + m.Kw) * dez;
            de[0] = de[2] = rhs / lhs;
            double r[2] = {0.0, 0.0};
            for (int k = 0; k < 2; ++k)
                for (int j = 0; j < 3; ++j) r[k] += ps.aD[k][j] * de[j];
            bool kept[2] = {on[0], on[1]};
            multipliers(ps, r, kept, l);
            if (kept[0] == on[0] && kept[1] == on[1]) break;
            on[0] = kept[0], on[1] = kept[1];
        }
        for (int k = 0; k < 3; ++k) {
            double ds = 0.0;
            for (int j = 0; j < 3; ++j) ds += ps.cone.D[k][j] * de[j];
            ds -= l[0] * ps.Db[0][k] + l[1] * ps.Db[1][k];
            cp.pt.s[k] += ds;
            cp.pt.e[k] += de[k];
        }
        cp.pt.kappa += l[0];
        cp.pp += ps.capf.A * l[1];
        // Return onto the surfaces at fixed strain.
        for (int it = 0; it < 10; ++it) {
            const pair_state rs = pair_of(m, c, cp);
            const double F[2] = {yield(m, cp.pt.s, cp.pt.kappa), rs.capf.F};
            bool out_of[2] = {F[0] > 1.0e-12 * scale, F[1] > 1.0e-12 * scale};
            if (!out_of[0] && !out_of[1]) break;
            double d[2];
            multipliers(rs, F, out_of, d);
            for (int k = 0; k < 3; ++k) cp.pt.s[k] -= d[0] * rs.Db[0][k] + d[1] * rs.Db[1][k];
            cp.pt.kappa += d[0];
            cp.pp += rs.capf.A * d[1];
        }
        if (i % every == 0) record();
    }
    return out;
}

} // namespace reference
