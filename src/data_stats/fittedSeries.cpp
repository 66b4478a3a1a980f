/*
 * Copies one overtone's sweeps into a curve, leaving out those without a time and turning failed
 * fits into NaN, and finds the reference value that shifts are measured from.
 */
#include "data_stats/fittedSeries.h"

#include <cmath>

namespace fitted_series {

namespace {

const std::vector<double>& column(const sweeps_table::OvertoneSeries& o, Quantity what) {
    switch (what) {
    case Quantity::dissipation_shift:
        return o.d_ppm;
    case Quantity::half_bandwidth_shift:
        return o.gamma_hz;
    case Quantity::shift_over_n:
        break;
    }
    return o.f_hz;
}

} // namespace

Series of(const sweeps_table::OvertoneSeries& overtone, Quantity what, double initial_start,
          double initial_end) {
    Series s;
    s.n = overtone.n;
    // The values themselves stay undivided; at n = 3 a shift of 6 Hz becomes 2 Hz with this
    // factor.
    s.scale = what == Quantity::shift_over_n ? 1.0 / overtone.n : 1.0;
    const std::vector<double>& source = column(overtone, what);
    double sum = 0, first = NAN;
    int count = 0;
    for (std::size_t r = 0; r < overtone.rows(); ++r) {
        const double t = overtone.time_s[r];
        if (std::isnan(t))
            continue;
        const double v = overtone.fit_ok[r] ? source[r] : NAN;
        s.time_s.push_back(t);
        s.values.push_back(v);
        if (std::isnan(v))
            continue;
        if (std::isnan(first))
            first = v;
        if (t >= initial_start && t <= initial_end) {
            sum += v;
            ++count;
        }
    }
    // With no fitted sweep in the interval the first fitted one serves, and with none at all
    // `first` is still NaN.
    s.reference = count > 0 ? sum / count : first;
    return s;
}

} // namespace fitted_series
