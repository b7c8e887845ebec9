#include "solve/linear_algebra.h"

#include "model/model_store.h"

#include <cmath>
#include <utility>

namespace kestrin {

void scale_rows() {
    const int n = model.dof_count;
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j) s += std::fabs(model.Km[i][j]);
        if (s >= 0.5 && s <= 1.0) continue;
        // A zero row has no finite exponent; leaving it alone keeps its
        // column pivots at zero so the elimination reports the singularity.
        if (!(s > 0.0) || !std::isfinite(s)) continue;
        const int k = static_cast<int>(std::floor(std::log2(s) + 1.0));
        const double factor = std::ldexp(1.0, -k);
        for (int j = 0; j < n; ++j) model.Km[i][j] *= factor;
        model.f_act[i] *= factor;
    }
}

// Row of the largest |Km[i][k]| for i >= k; the first of equal magnitudes wins.
static int pivot_row(int k, int n) {
    int p = k;
    double best = std::fabs(model.Km[k][k]);
    for (int i = k + 1; i < n; ++i) {
        const double a = std::fabs(model.Km[i][k]);
        if (a > best) {
            best = a;
            p = i;
        }
    }
    return p;
}

int GAUSS() {
    const int n = model.dof_count;
    auto& K = model.Km;
    double* f = model.f_act;
    double* x = model.du;
    scale_rows();
    for (int k = 0; k < n; ++k) {
        const int p = pivot_row(k, n);
        // Written as a negated comparison so that a NaN pivot also fails.
        if (!(std::fabs(K[p][k]) >= singular_pivot)) return 1;
        if (p != k) {
            std::swap(f[p], f[k]);
            for (int j = k; j < n; ++j) std::swap(K[p][j], K[k][j]);
        }
        K[k][k] = 1.0 / K[k][k];
        for (int i = k + 1; i < n; ++i) {
            const double m = -K[i][k] * K[k][k];
            f[i] += m * f[k];
            for (int j = k + 1; j < n; ++j) K[i][j] += m * K[k][j];
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        double s = f[i];
        for (int j = i + 1; j < n; ++j) s -= x[j] * K[i][j];
        x[i] = s * K[i][i];
    }
    return 0;
}

int KmINVERSE() {
    const int n = model.dof_count;
    auto& K = model.Km;
    int piv[max_dofs];
    for (int k = 0; k < n; ++k) {
        const int p = pivot_row(k, n);
        if (!(std::fabs(K[p][k]) >= singular_pivot)) return 1;
        piv[k] = p;
        const double a = K[p][k];
        K[p][k] = 1.0;
        // Row k becomes the pivot row divided by the pivot; the old row k
        // moves into the pivot row's place.
        for (int j = 0; j < n; ++j) {
            const double old_k = K[k][j];
            K[k][j] = K[p][j] / a;
            if (p != k) K[p][j] = old_k;
        }
        for (int i = 0; i < n; ++i) {
            if (i == k) continue;
            const double c = K[i][k];
            K[i][k] = 0.0;
            for (int j = 0; j < n; ++j) K[i][j] -= c * K[k][j];
        }
    }
    // Row interchanges of the elimination become column interchanges of the inverse.
    for (int k = n - 1; k >= 0; --k) {
        if (piv[k] == k) continue;
        for (int i = 0; i < n; ++i) std::swap(K[i][k], K[i][piv[k]]);
    }
    return 0;
}

void multiply_inverse() {
    const int n = model.dof_count;
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j) s += model.Km[i][j] * model.f_act[j];
        model.du[i] = s;
    }
}

double vector_norm(const double* v, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += v[i] * v[i];
    return std::sqrt(s);
}

} // namespace kestrin
