#include "analysis/polyfit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/analysisErrors.h"

namespace analysis {

namespace {

constexpr std::size_t chunk_rows = 128;

// Householder reflection that folds the rows of `chunk` (column-major, `rows` x cols) into
// the upper-triangular r (cols x cols, row-major) for column k; later columns follow.
void fold_column(std::vector<double>& r, std::size_t cols, double* chunk, std::size_t rows,
                 std::size_t k) {
    double* ck = chunk + k * rows;
    double norm2 = r[k * cols + k] * r[k * cols + k];
    for (std::size_t i = 0; i < rows; ++i)
        norm2 += ck[i] * ck[i];
    if (norm2 == 0.0)
        return;
    const double rkk = r[k * cols + k];
    const double beta = rkk >= 0.0 ? -std::sqrt(norm2) : std::sqrt(norm2);
    const double v0 = rkk - beta;
    const double vtv = v0 * v0 + (norm2 - rkk * rkk);
    for (std::size_t j = k + 1; j < cols; ++j) {
        double* cj = chunk + j * rows;
        double dot = v0 * r[k * cols + j];
        for (std::size_t i = 0; i < rows; ++i)
            dot += ck[i] * cj[i];
        const double f = 2.0 * dot / vtv;
        r[k * cols + j] -= f * v0;
        for (std::size_t i = 0; i < rows; ++i)
            cj[i] -= f * ck[i];
    }
    r[k * cols + k] = beta;
}

} // namespace

// Least squares by a Householder QR of [powers | ordinates] taken in chunks of rows (the
// tall matrix is never formed). The abscissa is first divided by a power of two near its
// largest magnitude: an exact column scaling that keeps every power within [0, 1].
std::vector<std::vector<double>> polyfit(const std::vector<double>& x,
                                         const std::vector<const std::vector<double>*>& ys,
                                         int degree) {
    if (degree < 0)
        throw ValueError("polynomial degree must be non-negative");
    if (x.empty())
        throw ValueError("polyfit needs at least one point");
    for (const std::vector<double>* y : ys)
        if (y->size() != x.size())
            throw ValueError("polyfit: abscissas and values differ in length");
    const std::size_t p = std::size_t(degree) + 1;
    const std::size_t cols = p + ys.size();
    double largest = 0.0;
    for (double v : x)
        largest = std::max(largest, std::fabs(v));
    int exponent = 0;
    if (largest > 0.0 && std::isfinite(largest))
        std::frexp(largest, &exponent);
    const double inv_scale = std::ldexp(1.0, -exponent);

    std::vector<double> r(cols * cols, 0.0);
    std::vector<double> chunk(chunk_rows * cols);
    for (std::size_t start = 0; start < x.size(); start += chunk_rows) {
        const std::size_t rows = std::min(chunk_rows, x.size() - start);
        for (std::size_t i = 0; i < rows; ++i) {
            const double u = x[start + i] * inv_scale;
            double power = 1.0;
            for (std::size_t j = p; j-- > 0;) { // column j holds u^(degree - j)
                chunk[j * rows + i] = power;
                power *= u;
            }
            for (std::size_t k = 0; k < ys.size(); ++k)
                chunk[(p + k) * rows + i] = (*ys[k])[start + i];
        }
        for (std::size_t k = 0; k < std::min(p, cols); ++k)
            fold_column(r, cols, chunk.data(), rows, k);
    }

    // The small triangular system by a complete orthogonal decomposition: the minimum-norm
    // solution when the points cannot determine every coefficient.
    const Eigen::Index dim = Eigen::Index(p);
    Eigen::MatrixXd rp(dim, dim);
    Eigen::MatrixXd rhs(dim, Eigen::Index(ys.size()));
    for (std::size_t i = 0; i < p; ++i) {
        for (std::size_t j = 0; j < p; ++j)
            rp(Eigen::Index(i), Eigen::Index(j)) = j >= i ? r[i * cols + j] : 0.0;
        for (std::size_t k = 0; k < ys.size(); ++k)
            rhs(Eigen::Index(i), Eigen::Index(k)) = r[i * cols + p + k];
    }
    Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> cod(rp);
    cod.setThreshold(double(x.size()) * Eigen::NumTraits<double>::epsilon());
    const Eigen::MatrixXd sol = cod.solve(rhs);

    std::vector<std::vector<double>> out(ys.size(), std::vector<double>(p));
    for (std::size_t k = 0; k < ys.size(); ++k)
        for (std::size_t j = 0; j < p; ++j) // undo the scaling of u^(degree - j), exactly
            out[k][j] =
                std::ldexp(sol(Eigen::Index(j), Eigen::Index(k)), -exponent * int(p - 1 - j));
    return out;
}

std::vector<double> polyfit(const std::vector<double>& x, const std::vector<double>& y,
                            int degree) {
    return polyfit(x, std::vector<const std::vector<double>*>{&y}, degree).front();
}

double polyval(const std::vector<double>& coeffs, double x) {
    double y = 0.0;
    for (double p : coeffs)
        y = y * x + p;
    return y;
}

std::vector<double> polyval(const std::vector<double>& coeffs, const std::vector<double>& x) {
    std::vector<double> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        out[i] = polyval(coeffs, x[i]);
    return out;
}

BaselineFit baseline_correction(const std::vector<double>& x, const std::vector<double>& y,
                                int degree) {
    BaselineFit fit;
    fit.coeffs = polyfit(x, y, degree);
    fit.fitted = polyval(fit.coeffs, x);
    return fit;
}

std::vector<double> baseline_coeffs(const std::vector<double>& frequency,
                                    const std::vector<double>& magnitude) {
    return polyfit(frequency, magnitude, baseline_degree);
}

} // namespace analysis
