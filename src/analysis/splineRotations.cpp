#include "analysis/splineRotations.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

#include "analysis/bsplineKernels.h"

namespace analysis::detail {

namespace {

constexpr std::size_t g_stride = spline_order + 1;

// Pivot p of one data point: annihilates h[p] against triangular row p.
inline void data_pivot(double* h, double& yi, double* r, double* z, std::size_t p) {
    const double piv = h[p];
    if (piv == 0.0)
        return;
    double* row = r + p * spline_order;
    double cs, sn;
    givens(piv, row[0], cs, sn);
    rotate(cs, sn, yi, z[p]);
    for (std::size_t k = p + 1; k < spline_order; ++k)
        rotate(cs, sn, h[k], row[k - p]);
}

// Pivots p (on row p) and p + 1 (on row p + 1) of two different points together, when both
// are nonzero; h_lo, y_lo belong to the point at pivot p.
inline void data_pivot_pair(double* h_lo, double& y_lo, double* h_hi, double& y_hi,
                            std::size_t p, double* r, double* z) {
    double* row_lo = r + p * spline_order;
    double* row_hi = row_lo + spline_order;
    __m128d ww = _mm_set_pd(row_hi[0], row_lo[0]);
    __m128d cs, sn;
    givens_2(_mm_set_pd(h_hi[p + 1], h_lo[p]), ww, cs, sn);
    row_lo[0] = low(ww);
    row_hi[0] = high(ww);
    __m128d yi = _mm_set_pd(y_hi, y_lo);
    __m128d zz = _mm_loadu_pd(z + p);
    rotate_2(cs, sn, yi, zz);
    y_lo = low(yi);
    y_hi = high(yi);
    _mm_storeu_pd(z + p, zz);
    // Entry k of the low pivot's row beside entry k of the high pivot's row.
    for (std::size_t k = 1; k + p + 1 < spline_order; ++k) {
        __m128d a = _mm_set_pd(h_hi[p + 1 + k], h_lo[p + k]);
        __m128d b = _mm_set_pd(row_hi[k], row_lo[k]);
        rotate_2(cs, sn, a, b);
        h_lo[p + k] = low(a);
        h_hi[p + 1 + k] = high(a);
        row_lo[k] = low(b);
        row_hi[k] = high(b);
    }
    const std::size_t k = spline_order - 1 - p; // the low pivot's last entry has no partner
    if (k >= 1)
        rotate(low(cs), low(sn), h_lo[p + k], row_lo[k]);
}

} // namespace

// Point i takes pivot p on step i + p: on each step the four pivots belong to four points
// and four different rows, and each row still meets the points in order.
void rotate_interval_points(const double* q, const double* y, std::size_t count, double* r,
                            double* z, double& fp) {
    double h[spline_order][spline_order]; // by point modulo 4
    double yi[spline_order];
    for (std::size_t s = 0; s < count + spline_order - 1; ++s) {
        if (s < count) {
            std::copy(q + s * spline_order, q + (s + 1) * spline_order, h[s % spline_order]);
            yi[s % spline_order] = y[s];
        }
        const bool full = s >= spline_order - 1 && s < count;
        // point[p]: the point at pivot p on this step
        std::size_t point[spline_order];
        for (std::size_t p = 0; p < spline_order; ++p)
            point[p] = (s - p) % spline_order;
        bool paired = full;
        for (std::size_t p = 0; p < spline_order && paired; ++p)
            paired = h[point[p]][p] != 0.0;
        if (paired) {
            data_pivot_pair(h[point[0]], yi[point[0]], h[point[1]], yi[point[1]], 0, r, z);
            data_pivot_pair(h[point[2]], yi[point[2]], h[point[3]], yi[point[3]], 2, r, z);
        } else {
            for (std::size_t p = 0; p < spline_order; ++p)
                if (s >= p && s - p < count)
                    data_pivot(h[point[p]], yi[point[p]], r, z, p);
        }
        if (s >= spline_order - 1) {
            const double done = yi[point[spline_order - 1]];
            fp += done * done;
        }
    }
}

namespace {

// A jump row on its way down: its remaining entries (h[0] meets the diagonal) and its
// rotated right-hand side.
struct JumpRow {
    double h[g_stride];
    double yi;
};

// One rotation of a jump row into row j (the plain algorithm's step).
inline void jump_step(JumpRow& s, double* g, double* c, std::size_t j, std::size_t nk1) {
    const std::size_t rows_b = nk1 - spline_order;
    double* row = g + j * g_stride;
    double* h = s.h;
    const std::size_t width = j == nk1 - 1 ? 0 : (j >= rows_b ? nk1 - 1 - j : spline_order);
    if (row[0] > 0.0 && std::fabs(h[0]) <= row[0] * 0x1p-27) {
        // The row has decayed far below the diagonal: 1 + (piv/ww)^2 rounds to 1, so the
        // full rotation has cs = 1 and dd = ww exactly; skip its sqrt and two divisions
        // (this tail is most of the O(n^2) work).
        const double sn = h[0] / row[0];
        const double y0 = s.yi;
        s.yi = y0 - sn * c[j];
        c[j] = c[j] + sn * y0;
        for (std::size_t i = 1; i <= width; ++i) {
            const double a0 = h[i];
            h[i - 1] = a0 - sn * row[i];
            row[i] = row[i] + sn * a0;
        }
    } else {
        double cs, sn;
        givens(h[0], row[0], cs, sn);
        rotate(cs, sn, s.yi, c[j]);
        for (std::size_t i = 1; i <= width; ++i) {
            rotate(cs, sn, h[i], row[i]);
            h[i - 1] = h[i];
        }
    }
    if (j != nk1 - 1)
        h[width] = 0.0;
}

inline bool decayed(double piv, double ww) { return ww > 0.0 && std::fabs(piv) <= ww * 0x1p-27; }

// Rotations of the full-width entries h[1..4] against row[1..4], shifted down by one.
inline void rotate_entries(__m128d cs, __m128d sn, double* h, double* row) {
    __m128d a = _mm_loadu_pd(h + 1);
    __m128d b = _mm_loadu_pd(row + 1);
    rotate_2(cs, sn, a, b);
    _mm_storeu_pd(h, a);
    _mm_storeu_pd(row + 1, b);
    a = _mm_loadu_pd(h + 3);
    b = _mm_loadu_pd(row + 3);
    rotate_2(cs, sn, a, b);
    _mm_storeu_pd(h + 2, a);
    _mm_storeu_pd(row + 3, b);
    h[4] = 0.0;
}

// Jump rows a (at row ja) and b (at row jb) when both rows have full width. When one pivot
// has not decayed both take the full rotation, which for a decayed pivot yields cs = 1 and
// sn = piv / ww exactly, the numbers of the shortcut.
inline void jump_step_pair(JumpRow& a, std::size_t ja, JumpRow& b, std::size_t jb, double* g,
                           double* c) {
    double* row_a = g + ja * g_stride;
    double* row_b = g + jb * g_stride;
    const __m128d piv = _mm_set_pd(b.h[0], a.h[0]);
    __m128d ww = _mm_set_pd(row_b[0], row_a[0]);
    __m128d cs, sn;
    if (decayed(a.h[0], row_a[0]) && decayed(b.h[0], row_b[0])) {
        cs = _mm_set1_pd(1.0);
        sn = _mm_div_pd(piv, ww);
    } else {
        givens_2(piv, ww, cs, sn);
        row_a[0] = low(ww);
        row_b[0] = high(ww);
    }
    __m128d yi = _mm_set_pd(b.yi, a.yi);
    __m128d cc = _mm_set_pd(c[jb], c[ja]);
    rotate_2(cs, sn, yi, cc);
    a.yi = low(yi);
    b.yi = high(yi);
    c[ja] = low(cc);
    c[jb] = high(cc);
    rotate_entries(_mm_unpacklo_pd(cs, cs), _mm_unpacklo_pd(sn, sn), a.h, row_a);
    rotate_entries(_mm_unpackhi_pd(cs, cs), _mm_unpackhi_pd(sn, sn), b.h, row_b);
}

} // namespace

void rotate_jump_rows(const double* b, std::size_t rows_b, double pinv, double* g, double* c,
                      std::size_t nk1) {
    constexpr std::size_t lanes = 4;
    const std::size_t full_width_rows = nk1 - spline_order; // rows whose band has 4 entries
    for (std::size_t first = 0; first < rows_b; first += lanes) {
        const std::size_t active = std::min(lanes, rows_b - first);
        JumpRow jr[lanes];
        for (std::size_t k = 0; k < active; ++k) {
            for (std::size_t i = 0; i < g_stride; ++i)
                jr[k].h[i] = b[(first + k) * g_stride + i] * pinv;
            jr[k].yi = 0.0;
        }
        // Lane k starts at row first + k on step 2k and then moves one row per step, one
        // row behind lane k - 1, until it has passed the last row.
        const std::size_t steps = nk1 - first + active - 1;
        for (std::size_t s = 0; s < steps; ++s) {
            std::size_t row[lanes];
            bool live[lanes];
            for (std::size_t k = 0; k < lanes; ++k) {
                live[k] = k < active && s >= 2 * k && first + s - k < nk1;
                row[k] = live[k] ? first + s - k : 0;
            }
            for (std::size_t k = 0; k < lanes; k += 2) {
                if (live[k] && live[k + 1] && row[k] < full_width_rows &&
                    row[k + 1] < full_width_rows) {
                    jump_step_pair(jr[k], row[k], jr[k + 1], row[k + 1], g, c);
                } else {
                    for (std::size_t l = k; l < k + 2; ++l)
                        if (live[l])
                            jump_step(jr[l], g, c, row[l], nk1);
                }
            }
        }
    }
}

} // namespace analysis::detail
