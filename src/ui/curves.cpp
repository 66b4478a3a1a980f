/*
 * Turns parallel lists of keys and values into the points of a plot curve, and finds the number
 * range of a list. Both setters build the whole point list first, then replace the curve's data in
 * one call. They pass on whether the keys ascend, which spares the container a sort.
 */
#include "ui/curves.h"

#include "ui/liveCurve.h"

#include <algorithm>
#include <cmath>

namespace curves {

namespace {

void store(QCPGraph* curve, const QVector<QCPGraphData>& points, bool sorted) {
    // A LiveCurve also caches its value range in set_points; writing to data() directly would
    // bypass that.
    if (auto* live = dynamic_cast<LiveCurve*>(curve))
        live->set_points(points, sorted);
    else
        curve->data()->set(points, sorted);
}

} // namespace

Extremes extremes(const std::vector<double>& values) {
    // Starts inverted, so that without a number min stays above max and valid() is false.
    Extremes e{INFINITY, -INFINITY};
    for (double v : values) {
        if (std::isnan(v))
            continue;
        e.min = std::min(e.min, v);
        e.max = std::max(e.max, v);
    }
    return e;
}

void set_history(QCPGraph* curve, const std::vector<double>& times,
                 const std::vector<double>& values, double offset) {
    const std::size_t n = std::min(times.size(), values.size());
    QVector<QCPGraphData> points(static_cast<int>(n));
    QCPGraphData* out = points.data();
    int count = 0;
    bool sorted = true;
    // Walking from the back turns times {3, 2, NaN} into keys 2, 3. A time lower than the one
    // before it clears `sorted`, and the container then sorts.
    for (std::size_t j = n; j-- > 0;) {
        const double t = times[j];
        if (std::isnan(t))
            continue;
        if (count > 0 && t < out[count - 1].key)
            sorted = false;
        out[count++] = QCPGraphData(t, values[j] - offset);
    }
    points.resize(count);
    store(curve, points, sorted);
}

void set_sweep(QCPGraph* curve, const std::vector<double>& frequencies,
               const std::vector<double>& values, double offset, bool sorted) {
    const std::size_t n = std::min(frequencies.size(), values.size());
    QVector<QCPGraphData> points(static_cast<int>(n));
    for (std::size_t j = 0; j < n; ++j)
        points[int(j)] = QCPGraphData(frequencies[j] - offset, values[j]);
    store(curve, points, sorted);
}

} // namespace curves
