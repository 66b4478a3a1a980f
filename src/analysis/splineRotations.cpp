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

} // namespace

namespace {

// Pivot p of point i is taken on step i + 2p, so that a point's next pivot comes two steps
// after the last one and the latency of a rotation hides behind the step in between.
constexpr std::size_t skew = 2;
constexpr std::size_t in_flight = 8; // points s .. s-6 of step s, by point modulo 8
constexpr std::size_t last_lag = skew * (spline_order - 1);

struct PointsInFlight {
    double h[in_flight][spline_order];
    double yi[in_flight];
};

// Step s of the skewed pass on rows and points in memory; any pivot may be zero or missing.
inline void data_step(PointsInFlight& f, const double* q, const double* y, std::size_t count,
                      std::size_t s, double* r, double* z, double& fp) {
    if (s < count) {
        std::copy(q + s * spline_order, q + (s + 1) * spline_order, f.h[s % in_flight]);
        f.yi[s % in_flight] = y[s];
    }
    for (std::size_t p = 0; p < spline_order; ++p)
        if (s >= skew * p && s - skew * p < count)
            data_pivot(f.h[(s - skew * p) % in_flight], f.yi[(s - skew * p) % in_flight], r, z, p);
    if (s >= last_lag) {
        const double done = f.yi[(s - last_lag) % in_flight];
        fp += done * done;
    }
}

// What one step hands on: the pivot-0 point's entries 1-3 beside the pivot-1 point's 2-3,
// the pivot-2 point's entry 3, and their rotated right-hand sides.
struct Handover {
    __m128d e1; // (pivot-0 point h[1], pivot-1 point h[2])
    __m128d e2; // (pivot-0 point h[2], pivot-1 point h[3])
    double e3;  // pivot-0 point h[3]
    double c3;  // pivot-2 point h[3]
    __m128d y;  // (pivot-0 point, pivot-1 point)
    double yc;  // pivot-2 point
};

// The handover of step t read from memory (its points t, t-2, t-4), or written back.
inline Handover load_handover(const PointsInFlight& f, std::size_t t) {
    const std::size_t a = t % in_flight, b = (t - skew) % in_flight, c = (t - 2 * skew) % in_flight;
    return {_mm_set_pd(f.h[b][2], f.h[a][1]),
            _mm_set_pd(f.h[b][3], f.h[a][2]),
            f.h[a][3],
            f.h[c][3],
            _mm_set_pd(f.yi[b], f.yi[a]),
            f.yi[c]};
}

inline void store_handover(PointsInFlight& f, std::size_t t, const Handover& v) {
    const std::size_t a = t % in_flight, b = (t - skew) % in_flight, c = (t - 2 * skew) % in_flight;
    f.h[a][1] = low(v.e1), f.h[a][2] = low(v.e2), f.h[a][3] = v.e3;
    f.h[b][2] = high(v.e1), f.h[b][3] = high(v.e2);
    f.h[c][3] = v.c3;
    f.yi[a] = low(v.y), f.yi[b] = high(v.y), f.yi[c] = v.yc;
}

// Steps from s on while four nonzero pivots meet, with the four rows and the points in
// flight in registers: lanes (pivot 0, pivot 1) and (pivot 2, pivot 3) rotate together.
// Returns the first step not taken.
std::size_t data_steps_in_registers(PointsInFlight& f, const double* q, const double* y,
                                    std::size_t count, std::size_t s, double* r, double* z,
                                    double& fp) {
    // Rows: diagonals, the entries the pivots reach (row 1 stops at entry 2, row 2 at 1).
    __m128d w01 = _mm_set_pd(r[4], r[0]), w23 = _mm_set_pd(r[12], r[8]);
    __m128d e1 = _mm_set_pd(r[5], r[1]), e2 = _mm_set_pd(r[6], r[2]);
    double r03 = r[3], r21 = r[9];
    __m128d z01 = _mm_loadu_pd(z), z23 = _mm_loadu_pd(z + 2);
    Handover older = load_handover(f, s - 2); // what this step takes
    Handover newer = load_handover(f, s - 1);
    const __m128d zero = _mm_setzero_pd();
    for (; s < count; ++s) {
        const double* n = q + s * spline_order;
        const __m128d p01 = _mm_unpacklo_pd(_mm_set_sd(n[0]), older.e1);
        const __m128d p23 = _mm_set_pd(older.c3, high(older.e1));
        if (_mm_movemask_pd(_mm_or_pd(_mm_cmpeq_pd(p01, zero), _mm_cmpeq_pd(p23, zero))))
            break;
        Handover out;
        out.e1 = _mm_unpacklo_pd(_mm_set_sd(n[1]), older.e2);
        out.e2 = _mm_set_pd(older.e3, n[2]);
        out.e3 = n[3];
        out.y = _mm_unpacklo_pd(_mm_set_sd(y[s]), older.y);
        __m128d y23 = _mm_set_pd(older.yc, high(older.y));
        out.c3 = high(older.e2);
        __m128d cs, sn;
        givens_2(p01, w01, cs, sn);
        rotate_2(cs, sn, out.y, z01);
        rotate_2(cs, sn, out.e1, e1);
        rotate_2(cs, sn, out.e2, e2);
        rotate(low(cs), low(sn), out.e3, r03);
        givens_2(p23, w23, cs, sn);
        rotate_2(cs, sn, y23, z23);
        rotate(low(cs), low(sn), out.c3, r21);
        const double done = high(y23);
        fp += done * done;
        out.yc = low(y23);
        older = newer;
        newer = out;
    }
    r[0] = low(w01), r[4] = high(w01), r[8] = low(w23), r[12] = high(w23);
    r[1] = low(e1), r[5] = high(e1), r[2] = low(e2), r[6] = high(e2);
    r[3] = r03, r[9] = r21;
    _mm_storeu_pd(z, z01);
    _mm_storeu_pd(z + 2, z23);
    store_handover(f, s - 2, older);
    store_handover(f, s - 1, newer);
    return s;
}

} // namespace

// Point i takes pivot p on step i + 2p: on each step the four pivots belong to four points
// and four different rows, and each row still meets the points in order.
void rotate_interval_points(const double* q, const double* y, std::size_t count, double* r,
                            double* z, double& fp) {
    PointsInFlight f;
    for (std::size_t s = 0; s < count + last_lag;) {
        if (s >= last_lag && s < count) {
            s = data_steps_in_registers(f, q, y, count, s, r, z, fp);
            if (s == count)
                continue;
        }
        data_step(f, q, y, count, s, r, z, fp);
        ++s;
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

inline bool decayed(double piv, double ww) {
    return ww > 0.0 && std::fabs(piv) <= ww * 0x1p-27;
}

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
