/*
 * Keeps the time and value pairs that lie in a closed interval and hold a number, then makes two
 * passes over them: the first for the means, the second for the sums of squares and products that
 * give the population deviation and the least-squares slope.
 */
#include "data_stats/intervalSummary.h"

#include <cmath>
#include <limits>

namespace interval_summary {

Summary summarise(const std::vector<double>& time_s, const std::vector<double>& values,
                  double start, double end) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> t, v;
    for (std::size_t i = 0; i < time_s.size() && i < values.size(); ++i)
        if (time_s[i] >= start && time_s[i] <= end && !std::isnan(values[i])) {
            t.push_back(time_s[i]);
            v.push_back(values[i]);
        }
    Summary s;
    s.rows = v.size();
    if (v.empty()) {
        s.mean = s.sd = s.drift_per_hour = kNaN;
        return s;
    }
    const double n = double(v.size());
    double t_mean = 0, v_mean = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        t_mean += t[i];
        v_mean += v[i];
    }
    t_mean /= n;
    v_mean /= n;
    // Centred sums: frequencies of tens of MHz over hours would lose their digits otherwise.
    double tt = 0, tv = 0, vv = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double dt = t[i] - t_mean, dv = v[i] - v_mean;
        tt += dt * dt;
        tv += dt * dv;
        vv += dv * dv;
    }
    s.mean = v_mean;
    s.sd = std::sqrt(vv / n);
    // Values 10 and 12 at 0 s and 3600 s give tt = 6480000 and tv = 3600, so a drift of 2 per
    // hour. A single row gives tt = 0.
    s.drift_per_hour = tt > 0 ? tv / tt * 3600.0 : kNaN;
    return s;
}

} // namespace interval_summary
