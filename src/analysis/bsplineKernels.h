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

// The first and the second lane of an SSE2 pair.
inline double low(__m128d v) {
    return _mm_cvtsd_f64(v);
}
inline double high(__m128d v) {
    return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
}

// bspline_values for two abscissas at once (x0 in interval l0, x1 in l1), both intervals of
// positive width, so that no knot span of the recurrence is empty. SSE2 lanes round exactly
// like the scalar code, step for step, so each value has the same bits.
inline void bspline_values_2(const double* t, std::size_t l0, double x0, std::size_t l1, double x1,
                             double h0[spline_order], double h1[spline_order]) {
    const __m128d x = _mm_set_pd(x1, x0);
    const __m128d zero = _mm_setzero_pd();
    auto knot = [&](std::ptrdiff_t d) { return _mm_set_pd(t[l1 + d], t[l0 + d]); };
    const __m128d tm2 = knot(-2), tm1 = knot(-1), t0 = knot(0);
    const __m128d tp1 = knot(1), tp2 = knot(2), tp3 = knot(3);
    const __m128d dm2 = _mm_sub_pd(x, tm2), dm1 = _mm_sub_pd(x, tm1), d0 = _mm_sub_pd(x, t0);
    const __m128d dp1 = _mm_sub_pd(tp1, x), dp2 = _mm_sub_pd(tp2, x), dp3 = _mm_sub_pd(tp3, x);
    // degree 1
    __m128d f = _mm_div_pd(_mm_set1_pd(1.0), _mm_sub_pd(tp1, t0));
    __m128d a0 = _mm_add_pd(zero, _mm_mul_pd(f, dp1));
    __m128d a1 = _mm_mul_pd(f, d0);
    // degree 2
    f = _mm_div_pd(a0, _mm_sub_pd(tp1, tm1));
    __m128d b0 = _mm_add_pd(zero, _mm_mul_pd(f, dp1));
    __m128d b1 = _mm_mul_pd(f, dm1);
    f = _mm_div_pd(a1, _mm_sub_pd(tp2, t0));
    b1 = _mm_add_pd(b1, _mm_mul_pd(f, dp2));
    __m128d b2 = _mm_mul_pd(f, d0);
    // degree 3
    f = _mm_div_pd(b0, _mm_sub_pd(tp1, tm2));
    const __m128d c0 = _mm_add_pd(zero, _mm_mul_pd(f, dp1));
    __m128d c1 = _mm_mul_pd(f, dm2);
    f = _mm_div_pd(b1, _mm_sub_pd(tp2, tm1));
    c1 = _mm_add_pd(c1, _mm_mul_pd(f, dp2));
    __m128d c2 = _mm_mul_pd(f, dm1);
    f = _mm_div_pd(b2, _mm_sub_pd(tp3, t0));
    c2 = _mm_add_pd(c2, _mm_mul_pd(f, dp3));
    const __m128d c3 = _mm_mul_pd(f, d0);
    _mm_storel_pd(h0, c0), _mm_storel_pd(h0 + 1, c1), _mm_storel_pd(h0 + 2, c2);
    _mm_storel_pd(h0 + 3, c3);
    _mm_storeh_pd(h1, c0), _mm_storeh_pd(h1 + 1, c1), _mm_storeh_pd(h1 + 2, c2);
    _mm_storeh_pd(h1 + 3, c3);
}

// bspline_values of two points, in one pass when both intervals have positive width.
inline void bspline_values_pair(const double* t, std::size_t l0, double x0, std::size_t l1,
                                double x1, double h0[spline_order], double h1[spline_order]) {
    if (t[l0] < t[l0 + 1] && t[l1] < t[l1 + 1]) {
        bspline_values_2(t, l0, x0, l1, x1, h0, h1);
    } else {
        bspline_values(t, l0, x0, h0);
        bspline_values(t, l1, x1, h1);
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
