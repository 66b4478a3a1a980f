#pragma once

#include <cstddef>

// The Givens-rotation kernels of the spline fit. Each triangular row sees exactly the
// rotations of the plain row-by-row algorithm in the same order; only independent rotations
// (on different rows) are interleaved, two per SSE2 instruction, so that their divisions and
// square roots do not wait on one another. The results are the same to the last bit.
namespace analysis::detail {

// Rotates the observation rows of `count` data points that share one knot interval into the
// band matrix r (4 per row) and right-hand side z, both starting at the interval's first
// row; q holds the four B-spline values of every point, y their ordinates. Adds each
// point's squared residual to fp, in point order.
void rotate_interval_points(const double* q, const double* y, std::size_t count, double* r,
                            double* z, double& fp);

// Rotates the rows_b discontinuity-jump rows b (5 per row), scaled by pinv, into the
// smoothing system g (nk1 rows of 5) and its right-hand side c. Each jump row travels
// down to the last row; four travel at once, one row apart.
void rotate_jump_rows(const double* b, std::size_t rows_b, double pinv, double* g, double* c,
                      std::size_t nk1);

} // namespace analysis::detail
