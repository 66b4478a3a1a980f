#include "analysis/polyfit.h"

#include <Eigen/Dense>
#include <cmath>
#include <string>

#include "analysis/analysisErrors.h"

namespace analysis {

std::vector<std::vector<double>> polyfit(const std::vector<double>& x,
                                         const std::vector<const std::vector<double>*>& ys,
                                         int degree) {
    if (degree < 0)
        throw ValueError("polynomial degree must be non-negative");
    const Eigen::Index n = Eigen::Index(x.size());
    const Eigen::Index cols = degree + 1;
    if (n < 1)
        throw ValueError("polyfit needs at least one point");
    for (const std::vector<double>* y : ys)
        if (y->size() != x.size())
            throw ValueError("polyfit: abscissas and values differ in length");

    // Column j holds x^(degree - j), as successive products like a Vandermonde matrix.
    Eigen::MatrixXd a(n, cols);
    for (Eigen::Index i = 0; i < n; ++i) {
        double power = 1.0;
        for (Eigen::Index j = cols - 1; j >= 0; --j) {
            a(i, j) = power;
            power *= x[std::size_t(i)];
        }
    }
    const Eigen::VectorXd scale = a.colwise().norm().transpose();
    for (Eigen::Index j = 0; j < cols; ++j)
        if (scale(j) > 0.0)
            a.col(j) /= scale(j);

    Eigen::MatrixXd rhs(n, Eigen::Index(ys.size()));
    for (std::size_t k = 0; k < ys.size(); ++k)
        rhs.col(Eigen::Index(k)) = Eigen::Map<const Eigen::VectorXd>(ys[k]->data(), n);

    Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> cod(a);
    cod.setThreshold(double(n) * Eigen::NumTraits<double>::epsilon());
    const Eigen::MatrixXd sol = cod.solve(rhs);

    std::vector<std::vector<double>> out(ys.size(), std::vector<double>(std::size_t(cols)));
    for (std::size_t k = 0; k < ys.size(); ++k)
        for (Eigen::Index j = 0; j < cols; ++j)
            out[k][std::size_t(j)] =
                scale(j) > 0.0 ? sol(j, Eigen::Index(k)) / scale(j) : 0.0;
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
