#include "data_stats/stabilityFigures.h"

#include "analysis/quantities.h"
#include "data_stats/intervalSummary.h"

namespace stability_figures {

Figures of_overtone(const measurement_table::Table& table,
                    const measurement_table::OvertoneColumns& overtone,
                    const shift_report::Interval& interval, double f0) {
    const double n = overtone.n;
    const auto summary =
        interval_summary::summarise(table.time_s, overtone.frequency, interval.start, interval.end);
    Figures f;
    f.n = overtone.n;
    f.allan = allan_deviation::of_interval(table.time_s, overtone.frequency, interval.start,
                                           interval.end);
    for (double& a : f.allan.adev)
        a /= n;
    f.sd_hz = summary.sd / n;
    f.mass_resolution_ng_cm2 = f.sd_hz * quantities::sauerbrey_constant(f0);
    f.drift_hz_per_h = summary.drift_per_hour / n;
    f.rows = summary.rows;
    return f;
}

} // namespace stability_figures
