#include "data_stats/allanDeviation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/numberText.h"

namespace allan_deviation {

std::vector<std::size_t> window_lengths(std::size_t samples) {
    std::vector<std::size_t> m;
    for (std::size_t k = 1; 2 * k <= samples - (samples > 0 ? 1 : 0); k *= 2)
        m.push_back(k);
    return m;
}

AllanCurve of_evenly_spaced(const std::vector<double>& values, double tau0) {
    AllanCurve curve;
    curve.tau0 = tau0;
    curve.samples = values.size();
    const std::size_t n = values.size();
    // Prefix sums make every window mean one subtraction, so each m costs one pass. They sum
    // the departures from the first value: sums of raw frequencies near 45 MHz over millions
    // of rows would lose the hundredths of a hertz that matter.
    std::vector<double> prefix(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        prefix[i + 1] = prefix[i] + (values[i] - values[0]);
    for (const std::size_t m : window_lengths(n)) {
        const std::size_t terms = n - 2 * m + 1;
        double sum = 0;
        for (std::size_t k = 0; k < terms; ++k) {
            const double first = prefix[k + m] - prefix[k];
            const double second = prefix[k + 2 * m] - prefix[k + m];
            const double d = (second - first) / double(m);
            sum += d * d;
        }
        curve.tau.push_back(double(m) * tau0);
        curve.adev.push_back(std::sqrt(sum / (2.0 * double(terms))));
    }
    return curve;
}

AllanCurve of_interval(const std::vector<double>& time_s, const std::vector<double>& values,
                       double start, double end) {
    std::vector<double> t, y;
    const std::size_t rows = std::min(time_s.size(), values.size());
    for (std::size_t i = 0; i < rows; ++i)
        if (time_s[i] >= start && time_s[i] <= end && std::isfinite(time_s[i]) &&
            std::isfinite(values[i])) {
            t.push_back(time_s[i]);
            y.push_back(values[i]);
        }
    if (t.size() < 3)
        return {};
    std::vector<double> spacing;
    for (std::size_t i = 1; i < t.size(); ++i)
        if (t[i] > t[i - 1])
            spacing.push_back(t[i] - t[i - 1]);
    if (spacing.empty())
        return {};
    std::nth_element(spacing.begin(), spacing.begin() + std::ptrdiff_t(spacing.size() / 2),
                     spacing.end());
    const double tau0 = spacing[spacing.size() / 2];
    // Counted before anything is sized from it: the median spacing of a few clustered rows
    // may be a nanosecond beside a span of hours.
    const double points = std::floor((t.back() - t.front()) / tau0 + 0.5) + 1;
    if (!(points <= double(kMaxGridPoints))) {
        char count[32];
        std::snprintf(count, sizeof count, "%.2g", points);
        AllanCurve refused;
        refused.refused = "the rows of the interval are too unevenly spaced for an Allan "
                          "deviation: a grid at their median spacing of " +
                          number_text::shortest(tau0) + " s over " +
                          number_text::shortest(t.back() - t.front()) + " s would take " + count +
                          " points, more than " + std::to_string(kMaxGridPoints);
        return refused;
    }

    std::vector<double> grid;
    grid.reserve(std::size_t(points) + 1);
    std::size_t j = 0; // the first row at or after the grid point
    for (double g = t.front(); g <= t.back() + tau0 / 2;
         g = t.front() + tau0 * double(grid.size())) {
        while (j < t.size() && t[j] < g)
            ++j;
        const std::size_t after = std::min(j, t.size() - 1);
        const std::size_t before = j == 0 ? 0 : j - 1;
        const std::size_t nearest =
            std::abs(t[after] - g) <= std::abs(g - t[before]) ? after : before;
        if (std::abs(t[nearest] - g) <= tau0 / 2 || after == before) {
            grid.push_back(y[nearest]);
        } else {
            const double w = (g - t[before]) / (t[after] - t[before]);
            grid.push_back(y[before] + w * (y[after] - y[before]));
        }
    }
    return of_evenly_spaced(grid, tau0);
}

} // namespace allan_deviation
