/*
 * Compares the fast rotation and basis kernels with plain scalar loops on random data, bit for
 * bit. Each rotation test draws a starting triangle and right-hand side, copies them twice, runs
 * the written-out loop on one copy and the kernel on the other, and then compares the two. The
 * loops here act as the definition of the result, so the order of their operations matters: a
 * reordering that is equal in exact arithmetic can change the last bit. The basis test does the
 * same with one-point and two-point evaluation.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "analysis/bsplineKernels.h"
#include "analysis/splineRotations.h"
#include "syntheticSweeps.h"

using namespace analysis::detail;

// The interleaved SSE2 kernels against the plain row-by-row rotations: the same bits, not just
// close values, because the knot choice of the fit compares sums of squares.
namespace {

// Comparing the bit patterns as integers is stricter than comparing doubles: 0.0 and -0.0 count as
// different, and a NaN matches an identical NaN.
std::vector<std::uint64_t> bits(const std::vector<double>& v) {
    std::vector<std::uint64_t> out(v.size());
    std::memcpy(out.data(), v.data(), v.size() * sizeof(double));
    return out;
}

// Keeps the top 53 bits and scales them by 2^-53, so each result is an exact double from 0 up to
// but not including 1.
double uniform(synthetic::Rng& rng) {
    return double(rng.next_u64() >> 11) * 0x1p-53;
}

struct PointsCase {
    const char* name;
    std::size_t count;
    std::size_t zero_every; // every n-th point has a zero pivot (0: none)
};

TEST(SplineRotations, DataPointsMatchThePlainRotations) {
    const PointsCase cases[] = {{"single point", 1, 0},
                                {"shorter than the pipeline", 3, 0},
                                {"long run", 300, 0},
                                {"points on knots", 300, 7},
                                {"zero pivot every other point", 40, 2}};
    for (const PointsCase& c : cases) {
        SCOPED_TRACE(c.name);
        synthetic::Rng rng(c.count + c.zero_every);
        std::vector<double> q(c.count * spline_order), y(c.count);
        for (std::size_t i = 0; i < c.count; ++i) {
            for (std::size_t p = 0; p < spline_order; ++p)
                q[i * spline_order + p] = uniform(rng);
            if (c.zero_every && i % c.zero_every == 1)
                q[i * spline_order + i % spline_order] = 0.0;
            y[i] = rng.gauss();
        }
        std::vector<double> r0(spline_order * spline_order), z0(spline_order);
        for (double& v : r0)
            v = uniform(rng);
        for (double& v : z0)
            v = rng.gauss();

        std::vector<double> r = r0, z = z0;
        // Starting from 0.5 rather than zero shows that the kernel adds to the caller's sum
        // instead of overwriting it.
        double fp = 0.5;
        for (std::size_t i = 0; i < c.count; ++i) {
            // The rotations overwrite the row, so they work on a copy and leave q intact for the
            // kernel call below.
            double h[spline_order];
            std::copy(&q[i * spline_order], &q[i * spline_order] + spline_order, h);
            double yi = y[i];
            for (std::size_t p = 0; p < spline_order; ++p) {
                // A zero entry leaves nothing to eliminate in this column, so triangle row p, z[p]
                // and the rest of h stay untouched.
                if (h[p] == 0.0)
                    continue;
                double* row = &r[p * spline_order];
                double cs, sn;
                givens(h[p], row[0], cs, sn);
                rotate(cs, sn, yi, z[p]);
                // Each triangle row is stored from its diagonal on, so column k of row p sits at
                // row[k - p].
                for (std::size_t k = p + 1; k < spline_order; ++k)
                    rotate(cs, sn, h[k], row[k - p]);
            }
            // What remains of yi after all columns is the part the fit cannot explain, and its
            // square adds to the residual sum. The additions run in point order, which fixes the
            // rounding of fp.
            fp += yi * yi;
        }

        std::vector<double> r2 = r0, z2 = z0;
        double fp2 = 0.5;
        rotate_interval_points(q.data(), y.data(), c.count, r2.data(), z2.data(), fp2);
        EXPECT_EQ(bits(r2), bits(r));
        EXPECT_EQ(bits(z2), bits(z));
        EXPECT_EQ(bits({fp2}), bits({fp}));
    }
}

struct JumpCase {
    const char* name;
    std::size_t nk1;
    double pinv; // small: most rotations take the decayed shortcut
};

TEST(SplineRotations, JumpRowsMatchThePlainRotations) {
    const JumpCase cases[] = {{"fewest coefficients", 5, 1.0},
                              {"rows not a multiple of four", 15, 1.0},
                              {"strongly weighted jumps", 64, 100.0},
                              {"weakly weighted jumps", 64, 1e-9},
                              {"mixed decay", 203, 1e-4}};
    constexpr std::size_t stride = spline_order + 1;
    for (const JumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t rows_b = c.nk1 - spline_order;
        synthetic::Rng rng(c.nk1);
        std::vector<double> g0(c.nk1 * stride), c0(c.nk1), b(rows_b * stride);
        for (std::size_t j = 0; j < c.nk1; ++j) {
            // The diagonal lies in 0.5 to 1.5, so no pivot starts at or near zero.
            g0[j * stride] = 0.5 + uniform(rng);
            for (std::size_t i = 1; i < stride; ++i)
                g0[j * stride + i] = rng.gauss();
            c0[j] = rng.gauss();
        }
        for (double& v : b)
            v = rng.gauss();

        std::vector<double> g = g0, cc = c0;
        for (std::size_t it = 0; it < rows_b; ++it) {
            double h[stride];
            for (std::size_t i = 0; i < stride; ++i)
                h[i] = b[it * stride + i] * c.pinv;
            // A jump row has a zero right-hand side; the rotations then mix values from cc into
            // yi.
            double yi = 0.0;
            // Jump row it starts at column it and is rotated down through every remaining triangle
            // row.
            for (std::size_t j = it; j < c.nk1; ++j) {
                double* row = &g[j * stride];
                // The number of entries right of the pivot shrinks near the end, where the band
                // would pass the last column. With nk1 = 5, row 3 has 5 - 1 - 3 = 1 such entry and
                // row 4 has none.
                const std::size_t width =
                    j == c.nk1 - 1 ? 0 : (j >= rows_b ? c.nk1 - 1 - j : spline_order);
                double cs, sn;
                givens(h[0], row[0], cs, sn);
                rotate(cs, sn, yi, cc[j]);
                for (std::size_t i = 1; i <= width; ++i) {
                    rotate(cs, sn, h[i], row[i]);
                    // Shifting left by one puts the next column's entry in h[0], where the next
                    // turn expects its pivot.
                    h[i - 1] = h[i];
                }
                if (j == c.nk1 - 1)
                    break;
                // The column that now enters the band has no entry yet; without this the next
                // rotation would use a stale copy of the value just shifted.
                h[width] = 0.0;
            }
        }

        std::vector<double> g2 = g0, c2 = c0;
        rotate_jump_rows(b.data(), rows_b, c.pinv, g2.data(), c2.data(), c.nk1);
        EXPECT_EQ(bits(g2), bits(g));
        EXPECT_EQ(bits(c2), bits(cc));
    }
}

TEST(SplineRotations, PairedBasisValuesMatchOneAtATime) {
    // Repeated end knots and uneven interior spacing; the second lane is in a later interval.
    const std::vector<double> t = {0, 0, 0, 0, 0.3, 1.7, 2.0, 4.5, 4.6, 9, 9, 9, 9};
    // Intervals 3 to 8 are the ones with nonzero length. Starting l1 at l0 also covers two points
    // in the same interval, kept apart by the fractions 0.37 and 0.91: for interval 4 they are
    // 0.818 and 1.574.
    for (std::size_t l0 = 3; l0 < 9; ++l0) {
        for (std::size_t l1 = l0; l1 < 9; ++l1) {
            const double x0 = t[l0] + 0.37 * (t[l0 + 1] - t[l0]);
            const double x1 = t[l1] + 0.91 * (t[l1 + 1] - t[l1]);
            double a0[spline_order], a1[spline_order], p0[spline_order], p1[spline_order];
            bspline_values(t.data(), l0, x0, a0);
            bspline_values(t.data(), l1, x1, a1);
            bspline_values_pair(t.data(), l0, x0, l1, x1, p0, p1);
            EXPECT_EQ(bits({p0, p0 + spline_order}), bits({a0, a0 + spline_order})) << l0;
            EXPECT_EQ(bits({p1, p1 + spline_order}), bits({a1, a1 + spline_order})) << l1;
        }
    }
}

} // namespace
