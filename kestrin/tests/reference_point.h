// An independent integration of the Mohr-Coulomb hardening/softening model
// at one material point in a triaxial compression test, written from the
// model's definition and sharing no code with the solver: the reference
// that a homogeneous specimen must converge to.
//
// The point is loaded by axial strain in many small increments (forward
// Euler on the elasto-plastic tangent, each increment followed by a return
// to the yield surface). The radial stress is held at the cell pressure:
// drained, the effective stress; undrained, the total stress, the pore
// fluid taking up Kw times the volumetric strain. In triaxial compression
// (sigma_r = sigma_theta > sigma_z, tension positive) the Lode angle sits at
// the compression corner, where the pyramid's shape factor for an angle a
// is 2 sqrt(3) sin a / (3 - sin a).
//
// The stiffness may follow the mean effective stress p' (compression
// positive): E(p') = E (max(p', p_ref / 100) / p_ref)^m, taken at the start of
// each of the many small increments.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace reference {

struct strength_law {
    double k1, k2, k3; // thresholds of the hardening parameter (fractions, not percent)
    double initial, peak, residual;
    // Without a peak the angle hardens from the initial to the residual one
    // as residual - (residual - initial) exp(-h / k1) and never passes it.
    bool no_peak = false;
    double at(double h) const {
        if (no_peak) return residual - (residual - initial) * std::exp(-h / k1);
        if (h < k1) return initial + h * (peak - initial) / k1;
        if (h < k2) return peak;
        if (h < k3) return peak - (peak - residual) * (h - k2) / (k3 - k2);
        return residual;
    }
};

struct model {
    double E, nu, Kw;
    strength_law phi_deg, c;
    double psi_factor, psi_residual_deg; // dilatancy: factor x friction up to the peak, then to the residual
    double m = 0.0, p_ref = 100.0;       // stiffness exponent and its reference stress
    // The dilatancy follows psi_factor times the friction up to k2 and turns
    // linearly to the residual angle at k3.
    double psi_deg(double h) const {
        if (h < phi_deg.k2) return psi_factor * phi_deg.at(h);
        if (phi_deg.no_peak) {
            const double turn = psi_factor * phi_deg.at(phi_deg.k2);
            if (h < phi_deg.k3)
                return turn - (turn - psi_residual_deg) * (h - phi_deg.k2) / (phi_deg.k3 - phi_deg.k2);
            return psi_residual_deg;
        }
        if (h < phi_deg.k3)
            return psi_factor * phi_deg.peak - (psi_factor * phi_deg.peak - psi_residual_deg) *
                                                   (h - phi_deg.k2) / (phi_deg.k3 - phi_deg.k2);
        return psi_residual_deg;
    }
};

inline double radians(double deg) {
    return deg * 3.14159265358979323846 / 180.0;
}
inline double corner_factor(double angle_deg) {
    const double s = std::sin(radians(angle_deg));
    return 2.0 * std::sqrt(3.0) * s / (3.0 - s);
}

// Principal components in the order (r, z, theta), tension positive.
struct point {
    double s[3];  // effective stress
    double e[3];  // total strain
    double kappa; // accumulated plastic multiplier
};

inline double yield(const model& m, const double* s, double kappa) {
    const double p = (s[0] + s[1] + s[2]) / 3.0;
    const double J = std::fabs(s[0] - s[1]) / std::sqrt(3.0);
    const double phi = m.phi_deg.at(kappa);
    return J - corner_factor(phi) * (m.c.at(kappa) / std::tan(radians(phi)) - p);
}

struct sample {
    double axial_strain; // compression positive
    double q;            // sigma_r - sigma_z
    double volumetric;   // total volumetric strain, compression negative
    double u;            // Kw x volumetric strain (the fluid's stress, tension positive)
};

// Gradients of yield function (a) and potential (b) at the compression
// corner, and the elastic matrix.
struct tangent {
    double D[3][3], a[3], b[3], A;
};
inline double modulus_at(const model& m, const double* s) {
    const double p = -(s[0] + s[1] + s[2]) / 3.0;
    return m.E * std::pow(std::max(p, 0.01 * m.p_ref) / m.p_ref, m.m);
}
inline tangent tangent_at(const model& m, const point& pt) {
    tangent t{};
    const double E = modulus_at(m, pt.s);
    const double K = E / (3.0 * (1.0 - 2.0 * m.nu)), G = E / (2.0 * (1.0 + m.nu));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t.D[i][j] = (i == j ? K + 4.0 * G / 3.0 : K - 2.0 * G / 3.0);
    const double r3 = std::sqrt(3.0);
    const double dJ[3] = {r3 / 6.0, -r3 / 3.0, r3 / 6.0};
    const double kF = corner_factor(m.phi_deg.at(pt.kappa));
    const double kQ = corner_factor(m.psi_deg(pt.kappa));
    for (int i = 0; i < 3; ++i) {
        t.a[i] = dJ[i] + kF / 3.0;
        t.b[i] = dJ[i] + kQ / 3.0;
    }
    // A = -dF/dkappa, one-sided since kappa only grows.
    const double h = 1.0e-9;
    t.A = -(yield(m, pt.s, pt.kappa + h) - yield(m, pt.s, pt.kappa)) / h;
    return t;
}

// Axial strain (compression positive) from 0 to the end in `increments`
// equal steps; a sample every `every` increments (the first at zero).
inline std::vector<sample> triaxial(const model& m, double cell_pressure, double end_strain, int increments,
                                    int every) {
    point pt{{-cell_pressure, -cell_pressure, -cell_pressure}, {0.0, 0.0, 0.0}, 0.0};
    std::vector<sample> out;
    const double dez = -end_strain / increments;
    const double scale = std::max(cell_pressure, 1.0);
    auto record = [&](int i) {
        const double ev = pt.e[0] + pt.e[1] + pt.e[2];
        out.push_back({-pt.e[1], pt.s[0] - pt.s[1], ev, m.Kw * ev});
        (void)i;
    };
    record(0);
    for (int i = 1; i <= increments; ++i) {
        const tangent t = tangent_at(m, pt);
        double Dep[3][3];
        const bool on_surface = yield(m, pt.s, pt.kappa) > -1.0e-9 * scale;
        double Db[3] = {0, 0, 0}, aD[3] = {0, 0, 0}, aDb = 0.0;
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j) {
                Db[k] += t.D[k][j] * t.b[j];
                aD[k] += t.a[j] * t.D[j][k];
            }
        for (int k = 0; k < 3; ++k) aDb += t.a[k] * Db[k];
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                Dep[k][j] = t.D[k][j] - (on_surface ? Db[k] * aD[j] / (aDb + t.A) : 0.0);
        // Radial strain increment that brings the radial (total) stress to
        // the cell pressure, the axial one given.
        const double ev = pt.e[0] + pt.e[1] + pt.e[2];
        const double lhs = Dep[0][0] + Dep[0][2] + 2.0 * m.Kw;
        const double rhs = -cell_pressure - pt.s[0] - m.Kw * ev - (Dep[0][1] + m.Kw) * dez;
        double de[3] = {rhs / lhs, dez, rhs / lhs};
        // A plastic step only if it loads (positive multiplier); else elastic.
        double dl = 0.0;
        if (on_surface) {
            for (int k = 0; k < 3; ++k) dl += aD[k] * de[k];
            dl /= aDb + t.A;
            if (dl < 0.0) {
                dl = 0.0;
                const double lhs_e = t.D[0][0] + t.D[0][2] + 2.0 * m.Kw;
                const double rhs_e = -cell_pressure - pt.s[0] - m.Kw * ev - (t.D[0][1] + m.Kw) * dez;
                de[0] = de[2] = rhs_e / lhs_e;
            }
        }
        for (int k = 0; k < 3; ++k) {
            double ds = 0.0;
            for (int j = 0; j < 3; ++j) ds += t.D[k][j] * (de[j] - dl * t.b[j]);
            pt.s[k] += ds;
            pt.e[k] += de[k];
        }
        pt.kappa += dl;
        // Return to the surface at fixed strain (drift of the explicit step).
        for (int it = 0; it < 5; ++it) {
            const double F = yield(m, pt.s, pt.kappa);
            if (!(F > 1.0e-12 * scale)) break;
            const tangent c = tangent_at(m, pt);
            double cDb[3] = {0, 0, 0}, caDb = 0.0;
            for (int k = 0; k < 3; ++k)
                for (int j = 0; j < 3; ++j) cDb[k] += c.D[k][j] * c.b[j];
            for (int k = 0; k < 3; ++k) caDb += c.a[k] * cDb[k];
            const double d = F / (caDb + c.A);
            for (int k = 0; k < 3; ++k) pt.s[k] -= d * cDb[k];
            pt.kappa += d;
        }
        if (i % every == 0) record(i);
    }
    return out;
}

} // namespace reference
