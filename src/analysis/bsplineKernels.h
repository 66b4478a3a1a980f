#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <emmintrin.h>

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

inline double low(__m128d v) {
    return _mm_cvtsd_f64(v);
}
inline double high(__m128d v) {
    return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
}

// The same recurrence for two abscissas at once (x0 in interval l0, x1 in l1): SSE2 lanes
// round exactly like the scalar code, so each value has the same bits as bspline_values.
inline void bspline_values_2(const double* t, std::size_t l0, double x0, std::size_t l1, double x1,
                             double h0[spline_order], double h1[spline_order]) {
    const __m128d x = _mm_set_pd(x1, x0);
    const __m128d zero = _mm_setzero_pd();
    __m128d h[spline_order];
    __m128d prev[spline_order];
    h[0] = _mm_set1_pd(1.0);
    for (int j = 1; j <= spline_degree; ++j) {
        for (int i = 0; i < j; ++i)
            prev[i] = h[i];
        h[0] = zero;
        for (int i = 1; i <= j; ++i) {
            const __m128d right = _mm_set_pd(t[l1 + i], t[l0 + i]);
            const __m128d left = _mm_set_pd(t[l1 + i - j], t[l0 + i - j]);
            // Coincident knots give 0 (the scalar code skips them); the division by the zero
            // width is done but its lane is discarded.
            const __m128d width = _mm_sub_pd(right, left);
            const __m128d live = _mm_cmpneq_pd(right, left);
            const __m128d f = _mm_div_pd(prev[i - 1], width);
            const __m128d grown = _mm_add_pd(h[i - 1], _mm_mul_pd(f, _mm_sub_pd(right, x)));
            h[i - 1] = _mm_or_pd(_mm_and_pd(live, grown), _mm_andnot_pd(live, h[i - 1]));
            h[i] = _mm_and_pd(live, _mm_mul_pd(f, _mm_sub_pd(x, left)));
        }
    }
    for (int i = 0; i < spline_order; ++i) {
        h0[i] = low(h[i]);
        h1[i] = high(h[i]);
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

// givens for two independent pivots at once: the lanes take the same branch-free path to the
// same roundings as the scalar version.
inline void givens_2(__m128d piv, __m128d& ww, __m128d& cs, __m128d& sn) {
    const __m128d store = _mm_andnot_pd(_mm_set1_pd(-0.0), piv);
    const __m128d ge = _mm_cmpge_pd(store, ww);
    const __m128d num = _mm_or_pd(_mm_and_pd(ge, ww), _mm_andnot_pd(ge, piv));
    const __m128d den = _mm_or_pd(_mm_and_pd(ge, piv), _mm_andnot_pd(ge, ww));
    const __m128d big = _mm_or_pd(_mm_and_pd(ge, store), _mm_andnot_pd(ge, ww));
    const __m128d r = _mm_div_pd(num, den);
    const __m128d dd = _mm_mul_pd(big, _mm_sqrt_pd(_mm_add_pd(_mm_set1_pd(1.0), _mm_mul_pd(r, r))));
    cs = _mm_div_pd(ww, dd);
    sn = _mm_div_pd(piv, dd);
    ww = dd;
}

// rotate on two lanes.
inline void rotate_2(__m128d cs, __m128d sn, __m128d& a, __m128d& b) {
    const __m128d a0 = a;
    const __m128d b0 = b;
    b = _mm_add_pd(_mm_mul_pd(cs, b0), _mm_mul_pd(sn, a0));
    a = _mm_sub_pd(_mm_mul_pd(cs, a0), _mm_mul_pd(sn, b0));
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
