#include "analysis/peakPosition.h"

#include <cmath>

#include "analysis/smoothingSpline.h"

namespace analysis {

namespace {

// The roots of a s^2 + b s + c, computed without cancellation; none, one or two.
std::vector<double> quadratic_roots(double a, double b, double c) {
    if (a == 0.0) {
        if (b == 0.0)
            return {};
        return {-c / b};
    }
    const double discriminant = b * b - 4.0 * a * c;
    if (discriminant < 0.0)
        return {};
    const double q = -0.5 * (b + std::copysign(std::sqrt(discriminant), b));
    if (q == 0.0) // b and c are both 0: a double root at 0
        return {0.0};
    return {q / a, c / q};
}

} // namespace

std::optional<double> continuous_peak(const Spline& spline, double low, double high) {
    std::optional<double> best;
    double best_value = 0.0;
    const std::size_t first = spline_interval(spline, low);
    const std::size_t last = spline_interval(spline, high);
    for (std::size_t l = first; l <= last; ++l) {
        const double left = spline.t[l];
        const double right = spline.t[l + 1];
        if (!(right > left))
            continue;
        // The piece from its values at four evenly spaced points (u = 0, 1, 2, 3): forward
        // differences give its derivative in u as a quadratic.
        const double h = (right - left) / 3.0;
        double p[4];
        for (int j = 0; j < 4; ++j)
            p[j] = spline_piece_value(spline, l, left + double(j) * h);
        const double d1 = p[1] - p[0];
        const double d2 = p[2] - 2.0 * p[1] + p[0];
        const double d3 = p[3] - 3.0 * p[2] + 3.0 * p[1] - p[0];
        const double a = d3 / 2.0;
        const double b = d2 - d3;
        const double c = d1 - d2 / 2.0 + d3 / 3.0;
        for (const double u : quadratic_roots(a, b, c)) {
            if (!(2.0 * a * u + b < 0.0)) // not a maximum
                continue;
            const double x = left + u * h;
            if (!(x >= low && x <= high && x >= left && x <= right))
                continue;
            const double value = spline_piece_value(spline, l, x);
            if (!best || value > best_value) {
                best = x;
                best_value = value;
            }
        }
    }
    return best;
}

double continuous_resonance(const Spline& spline, const std::vector<double>& axis,
                            const std::vector<double>& fitted, std::size_t index_max,
                            std::size_t samples) {
    const double grid = axis[index_max];
    const std::size_t points = fitted.size();
    if (points < 2 || samples < 2 || std::isnan(fitted[index_max]))
        return grid;
    // The evaluation points' sample positions, as linspace(0, samples - 1, points) makes them.
    const double spacing = double(samples - 1) / double(points - 1);
    const double low = double(index_max > 0 ? index_max - 1 : 0) * spacing;
    const double high = double(index_max + 1 < points ? index_max + 1 : points - 1) * spacing;
    const auto x = continuous_peak(spline, low, high);
    if (!x || !(spline_evaluate(spline, *x) >= fitted[index_max]))
        return grid;
    // The axis runs from its first to its last frequency over the same sample positions.
    return axis.front() + *x * ((axis.back() - axis.front()) / double(samples - 1));
}

} // namespace analysis
