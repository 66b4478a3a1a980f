/*
 * Smooths or differentiates evenly spaced samples by sliding one fixed set of weights along them.
 * The arguments are first reduced to integers and checked, then the weights are solved once from a
 * polynomial fit. Extending the input by half a window at each end gives the output the input's
 * length. The sums run in SSE2 blocks of eight, with a scalar loop for the remainder.
 */
#include "analysis/savitzkyGolay.h"

#include <Eigen/Dense>
#include <cmath>
#include <emmintrin.h>
#include <stdexcept>
#include <string>

#include "analysis/analysisErrors.h"

namespace analysis {

namespace {

int as_integer(double v) {
    // The range test must precede the cast, since converting a double outside int's range is
    // undefined. A value of -5.7 gives 5.
    if (!std::isfinite(v) || std::fabs(v) >= 2147483648.0)
        throw ValueError("WARNING: window size and order have to be of type int!");
    return int(std::fabs(std::trunc(v)));
}

} // namespace

std::vector<double> savitzky_golay_weights(int window_size, int order, int deriv, double rate) {
    if (deriv < 0)
        throw ValueError("derivative order must be non-negative");
    if (deriv > order)
        throw std::out_of_range("derivative order " + std::to_string(deriv) +
                                " exceeds the polynomial order " + std::to_string(order));
    const int half = (window_size - 1) / 2;
    Eigen::MatrixXd a(window_size, order + 1);
    for (int r = 0; r < window_size; ++r) {
        // Abscissas are centred on the window, so its middle point is t = 0; five points run from
        // −2 to 2.
        const double t = r - half;
        double power = 1.0;
        for (int i = 0; i <= order; ++i) {
            a(r, i) = power;
            power *= t;
        }
    }
    // Pseudo-inverse from the singular value decomposition, small singular values cut off
    // relative to the largest as the usual pinv does.
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::VectorXd& sv = svd.singularValues();
    const double cutoff = 1e-15 * sv(0);
    Eigen::VectorXd inv(sv.size());
    for (Eigen::Index i = 0; i < sv.size(); ++i)
        inv(i) = sv(i) > cutoff ? 1.0 / sv(i) : 0.0;
    const Eigen::MatrixXd pinv = svd.matrixV() * inv.asDiagonal() * svd.matrixU().transpose();
    // Row deriv of the pseudo-inverse gives the coefficient of t^deriv. The derivative at t = 0 is
    // that times deriv!, so deriv = 2 needs the factor 2·rate².
    double factor = std::pow(rate, deriv);
    for (int i = 2; i <= deriv; ++i)
        factor *= i;
    std::vector<double> weights(static_cast<std::size_t>(window_size));
    for (int j = 0; j < window_size; ++j)
        weights[std::size_t(j)] = pinv(deriv, j) * factor;
    return weights;
}

std::vector<double> savitzky_golay(const std::vector<double>& y, double window_size, double order,
                                   int deriv, double rate) {
    const int w = as_integer(window_size);
    const int q = as_integer(order);
    if (w % 2 != 1 || w < 1)
        throw TypeError("WARNING: window size must be a positive odd number!");
    if (w < q + 2)
        throw TypeError("WARNING: window size is too small for the polynomials order!");
    const std::size_t half = std::size_t(w - 1) / 2;
    const std::size_t n = y.size();
    // The mirroring below reads as far as y[half] and y[n − 1 − half], which both need half + 1
    // values.
    if (n < half + 1)
        throw ValueError("savitzky_golay: " + std::to_string(n) + " values are fewer than " +
                         std::to_string(half + 1) + " (half window + 1)");
    const std::vector<double> c = savitzky_golay_weights(w, q, deriv, rate);

    std::vector<double> ext(n + 2 * half);
    const double first = y[0];
    const double last = y[n - 1];
    // With half = 2 and y starting 3, 5, 4, the left extension is 2, 1: the nearest neighbour's
    // difference lands next to y[0].
    for (std::size_t p = 0; p < half; ++p) {
        ext[p] = first - std::fabs(y[half - p] - first);
        ext[n + half + p] = last + std::fabs(y[n - 2 - p] - last);
    }
    std::copy(y.begin(), y.end(), ext.begin() + std::ptrdiff_t(half));

    // Eight outputs at a time held in registers through all the weights; every output still
    // sums its terms from the first weight to the last, starting at 0.
    std::vector<double> out(n);
    const double* src = ext.data();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128d a0 = _mm_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
        const double* row = src + i;
        for (std::size_t j = 0; j < c.size(); ++j, ++row) {
            const __m128d cj = _mm_set1_pd(c[j]);
            // Unaligned loads are required because row advances by a single double per weight.
            a0 = _mm_add_pd(a0, _mm_mul_pd(cj, _mm_loadu_pd(row)));
            a1 = _mm_add_pd(a1, _mm_mul_pd(cj, _mm_loadu_pd(row + 2)));
            a2 = _mm_add_pd(a2, _mm_mul_pd(cj, _mm_loadu_pd(row + 4)));
            a3 = _mm_add_pd(a3, _mm_mul_pd(cj, _mm_loadu_pd(row + 6)));
        }
        _mm_storeu_pd(&out[i], a0);
        _mm_storeu_pd(&out[i + 2], a1);
        _mm_storeu_pd(&out[i + 4], a2);
        _mm_storeu_pd(&out[i + 6], a3);
    }
    // The last n mod 8 outputs. Since ext[i + half] is y[i], the middle weight falls on the
    // output's own sample.
    for (; i < n; ++i) {
        double sum = 0.0;
        for (std::size_t j = 0; j < c.size(); ++j)
            sum += c[j] * src[i + j];
        out[i] = sum;
    }
    return out;
}

} // namespace analysis
