/*
 * Computes the steadiness figures of one overtone from its absolute frequencies over an interval.
 * Both of_overtone forms only pick the time and frequency columns and pass them to figures, which
 * divides the results by n.
 */
#include "data_stats/stabilityFigures.h"

#include "analysis/quantities.h"
#include "data_stats/intervalSummary.h"

namespace stability_figures {

namespace {

Figures figures(int overtone, const std::vector<double>& time_s,
                const std::vector<double>& frequency, const shift_report::Interval& interval,
                double f0) {
    const double n = overtone;
    const auto summary =
        interval_summary::summarise(time_s, frequency, interval.start, interval.end);
    Figures f;
    f.n = overtone;
    f.allan = allan_deviation::of_interval(time_s, frequency, interval.start, interval.end);
    // Deviations scale with the data, so dividing afterwards equals normalising first: 0.6 Hz at n
    // = 3 gives 0.2 Hz.
    for (double& a : f.allan.adev)
        a /= n;
    f.sd_hz = summary.sd / n;
    // sd_hz is already divided by n, so the constant is applied without n.
    f.mass_resolution_ng_cm2 = f.sd_hz * quantities::sauerbrey_constant(f0);
    f.drift_hz_per_h = summary.drift_per_hour / n;
    f.rows = summary.rows;
    return f;
}

} // namespace

Figures of_overtone(const resonance_series::Overtone& overtone,
                    const shift_report::Interval& interval, double f0) {
    return figures(overtone.n, overtone.time_s, overtone.frequency, interval, f0);
}

Figures of_overtone(const measurement_table::Table& table,
                    const measurement_table::OvertoneColumns& overtone,
                    const shift_report::Interval& interval, double f0) {
    return figures(overtone.n, table.time_s, overtone.frequency, interval, f0);
}

} // namespace stability_figures
