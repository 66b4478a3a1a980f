#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

// Small numerical kernels shared by the spline fit and its evaluation. Their arithmetic is
// written in a fixed order on purpose: knot choices compare sums of squares, so the fit only
// reproduces the reference algorithm's knots when each step rounds the same way.
namespace analysis::detail {

constexpr int spline_degree = 3;
constexpr int spline_order = spline_degree + 1; // B-splines that do not vanish on one interval

// The four cubic B-splines that do not vanish on [t[l], t[l+1]) at x, by de Boor's
// recurrence (each step raises the degree by one).
inline void bspline_values(const double* t, std::size_t l, double x, double h[spline_order]) {
    double prev[spline_order];
    h[0] = 1.0;
    for (int j = 1; j <= spline_degree; ++j) {
        for (int i = 0; i < j; ++i)
            prev[i] = h[i];
        h[0] = 0.0;
        for (int i = 1; i <= j; ++i) {
            const double right = t[l + i];
            const double left = t[l + i - j];
            if (right == left) {
                h[i] = 0.0;
                continue;
            }
            const double f = prev[i - 1] / (right - left);
            h[i - 1] = h[i - 1] + f * (right - x);
            h[i] = f * (x - left);
        }
    }
}

// Givens rotation that annihilates piv against the diagonal element ww (ww >= 0), which
// becomes the rotated length. Scaled to avoid overflow of piv^2 + ww^2.
inline void givens(double piv, double& ww, double& cs, double& sn) {
    const double store = std::fabs(piv);
    double dd;
    if (store >= ww) {
        const double r = ww / piv;
        dd = store * std::sqrt(1.0 + r * r);
    } else {
        const double r = piv / ww;
        dd = ww * std::sqrt(1.0 + r * r);
    }
    cs = ww / dd;
    sn = piv / dd;
    ww = dd;
}

// Applies the rotation to a pair: a from the incoming row, b from the triangular matrix.
inline void rotate(double cs, double sn, double& a, double& b) {
    const double a0 = a;
    const double b0 = b;
    b = cs * b0 + sn * a0;
    a = cs * a0 - sn * b0;
}

// Solves R c = z for an upper-triangular band matrix R of nn rows stored row by row with
// `stride` entries (diagonal first) and bandwidth bw. z and c may be the same array.
inline void back_substitute(const double* r, std::size_t stride, const double* z, std::size_t nn,
                            std::size_t bw, double* c) {
    c[nn - 1] = z[nn - 1] / r[(nn - 1) * stride];
    for (std::size_t i = nn - 1; i-- > 0;) {
        double store = z[i];
        const std::size_t width = std::min(bw - 1, nn - 1 - i);
        const double* row = r + i * stride;
        for (std::size_t l = 1; l <= width; ++l)
            store = store - c[i + l] * row[l];
        c[i] = store / row[0];
    }
}

} // namespace analysis::detail
