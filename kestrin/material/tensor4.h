// Small fixed-size algebra of the material point: stress and strain
// 4-vectors in the order (r, z, rz, theta) and 4 x 4 material matrices.
#pragma once

#include <cmath>

namespace kestrin {

struct vec4 {
    double v[4];
    double operator[](int i) const { return v[i]; }
    double& operator[](int i) { return v[i]; }
};

struct mat4 {
    double a[4][4];
};

inline vec4 load4(const double* p) {
    return {{p[0], p[1], p[2], p[3]}};
}
inline void store4(const vec4& x, double* p) {
    for (int i = 0; i < 4; ++i) p[i] = x[i];
}

inline vec4 operator+(const vec4& x, const vec4& y) {
    return {{x[0] + y[0], x[1] + y[1], x[2] + y[2], x[3] + y[3]}};
}
inline vec4 operator-(const vec4& x, const vec4& y) {
    return {{x[0] - y[0], x[1] - y[1], x[2] - y[2], x[3] - y[3]}};
}
inline vec4 operator*(double s, const vec4& x) {
    return {{s * x[0], s * x[1], s * x[2], s * x[3]}};
}

inline double dot(const vec4& x, const vec4& y) {
    return x[0] * y[0] + x[1] * y[1] + x[2] * y[2] + x[3] * y[3];
}

// The Euclidean norm of the four components (the substeps' convergence
// measure of a stress).
inline double norm4(const vec4& x) {
    return std::sqrt(dot(x, x));
}

inline vec4 operator*(const mat4& m, const vec4& x) {
    vec4 y;
    for (int i = 0; i < 4; ++i)
        y[i] = m.a[i][0] * x[0] + m.a[i][1] * x[1] + m.a[i][2] * x[2] + m.a[i][3] * x[3];
    return y;
}

} // namespace kestrin
