/*
 * Compares two time intervals of a run by averaging each overtone's frequency and width inside
 * them and turning the differences into shifts and a mass. Measurement tables are first converted
 * to a threshold series, so both kinds of input go through the same report code. The source stored
 * in the series decides the formula, because a threshold width and a fitted half-bandwidth are not
 * interchangeable. Intervals are checked for rows before anything is averaged, so that an empty
 * one gives an error naming it.
 */
#include "data_stats/shiftReport.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace shift_report {

namespace {

// Both bounds count, so an interval from 10 to 10 holds a row at exactly 10 s. An interval whose
// start lies after its end holds none, and neither does a NaN time.
bool holds_rows(const std::vector<double>& time_s, const Interval& interval) {
    for (double t : time_s)
        if (t >= interval.start && t <= interval.end)
            return true;
    return false;
}

std::string interval_text(const std::string& what, const Interval& interval) {
    std::ostringstream text;
    text.precision(15); // 1000000 s, not 1e+06 s
    text << "The " << what << " interval " << interval.start << " to " << interval.end << " s";
    return text.str();
}

Status rows_in(const std::vector<double>& time_s, const Interval& interval,
               const std::string& what) {
    if (holds_rows(time_s, interval))
        return Status::success();
    return Status::failure(interval_text(what, interval) + " holds no rows of the file.");
}

} // namespace

IntervalMeans interval_means(const std::vector<double>& time_s,
                             const measurement_table::OvertoneColumns& overtone,
                             const Interval& interval) {
    IntervalMeans m;
    m.frequency =
        interval_summary::summarise(time_s, overtone.frequency, interval.start, interval.end);
    m.mean.frequency = m.frequency.mean;
    m.mean.legacy_dissipation = interval_summary::summarise(time_s, overtone.legacy_dissipation,
                                                            interval.start, interval.end)
                                    .mean;
    return m;
}

Result<std::vector<quantities::ResonanceValues>>
reference_means(const measurement_table::Table& table, const Interval& interval,
                const std::string& what) {
    using Means = std::vector<quantities::ResonanceValues>;
    // Tested ahead of the overtones, so an interval outside the run is reported as such and not
    // blamed on the first overtone.
    if (Status rows = rows_in(table.time_s, interval, what); !rows)
        return Result<Means>::failure(rows.error());
    Means means;
    for (const auto& overtone : table.overtones) {
        means.push_back(interval_means(table.time_s, overtone, interval).mean);
        if (std::isnan(means.back().frequency))
            return Result<Means>::failure(interval_text(what, interval) +
                                          " holds no frequency of overtone " +
                                          std::to_string(overtone.n) + ".");
    }
    return means;
}

namespace {

// One overtone with a row in the interval is enough, since the overtones of a series may have
// different times.
bool holds_rows(const resonance_series::Series& series, const Interval& interval) {
    for (const auto& o : series.overtones)
        if (holds_rows(o.time_s, interval))
            return true;
    return false;
}

// The means of f_n and of the width over an interval, as the shifts take them.
struct SeriesMeans {
    interval_summary::Summary frequency;
    double width = 0;
};

SeriesMeans series_means(const resonance_series::Overtone& o, const Interval& interval) {
    return {interval_summary::summarise(o.time_s, o.frequency, interval.start, interval.end),
            interval_summary::summarise(o.time_s, o.width, interval.start, interval.end).mean};
}

// Threshold widths are divided by 1e6 to get back the dissipation scale that quantities::shifts
// takes. Fitted widths are half-bandwidths, so dissipation is 2 * width / frequency: at 15000000
// Hz, a width going from 75 to 150 Hz goes from 10 to 20 ppm, a shift of 10. Each interval is
// divided by its own mean frequency.
quantities::Shifts shifts_of(resonance_series::Source source, int n, const SeriesMeans& before,
                             const SeriesMeans& after) {
    const double f0 = before.frequency.mean, f1 = after.frequency.mean;
    if (source == resonance_series::Source::kThreshold)
        return quantities::shifts(n, {f0, before.width / 1e6}, {f1, after.width / 1e6});
    quantities::Shifts s;
    s.n = n;
    s.delta_f = f1 - f0;
    s.delta_f_over_n = s.delta_f / n;
    s.delta_gamma = after.width - before.width;
    s.delta_d_ppm = (2 * after.width / f1 - 2 * before.width / f0) * 1e6;
    return s;
}

} // namespace

double nominal_f0(const measurement_table::Table& table) {
    return nominal_f0(resonance_series::of_measurements(table));
}

double nominal_f0(const resonance_series::Series& series) {
    if (series.overtones.empty())
        return std::nan("");
    const auto& lowest = series.overtones.front();
    // Infinite bounds take in the whole run. The first overtone is the lowest because the series
    // is ordered by rising n; a mean of 14998500 Hz at n = 3 gives 4999500 Hz to match against the
    // nominals.
    const auto all = interval_summary::summarise(lowest.time_s, lowest.frequency,
                                                 -std::numeric_limits<double>::infinity(),
                                                 std::numeric_limits<double>::infinity());
    if (all.rows == 0)
        return std::nan("");
    return quantities::nominal_fundamental(all.mean / lowest.n);
}

Result<ShiftReport> report(const measurement_table::Table& table, const Interval& initial,
                           const Interval& final, double f0, MassFrom mass) {
    return report(resonance_series::of_measurements(table), initial, final, f0, mass);
}

Result<ShiftReport> report(const resonance_series::Series& series, const Interval& initial,
                           const Interval& final, double f0, MassFrom mass) {
    // The initial interval is checked first, so it is the one named when both are empty.
    for (const auto& [interval, what] : {std::pair{initial, "initial"}, std::pair{final, "final"}})
        if (!holds_rows(series, interval))
            return Result<ShiftReport>::failure(interval_text(what, interval) +
                                                " holds no rows of the file.");
    ShiftReport r;
    r.source = series.source;
    r.f0 = f0;
    r.sauerbrey_overtone = mass.overtone;
    // The default gives way only when the file's single overtone is not the 3rd: a file with just
    // 5 uses 5, while one with 1 and 5 keeps 3 and fails the next check.
    if (mass.overtone == MassFrom::kDefault)
        r.sauerbrey_overtone =
            series.overtone(3) || series.overtones.size() != 1 ? 3 : series.overtones.front().n;
    // kFit is 0 and not an overtone number, so it must bypass this lookup.
    if (r.sauerbrey_overtone != MassFrom::kFit && !series.overtone(r.sauerbrey_overtone))
        return Result<ShiftReport>::failure("The file has no values of overtone " +
                                            std::to_string(r.sauerbrey_overtone) +
                                            " to compute the mass from.");

    std::vector<quantities::Shifts> shifts;
    for (const auto& overtone : series.overtones) {
        const SeriesMeans before = series_means(overtone, initial);
        const SeriesMeans after = series_means(overtone, final);
        OvertoneReport o;
        o.n = overtone.n;
        o.initial = before.frequency;
        o.final = after.frequency;
        o.shifts = shifts_of(series.source, o.n, before, after);
        // Only threshold widths are 0.3-dB widths; NaN keeps a fitted half-bandwidth's change from
        // being read as one.
        o.delta_width_hz = series.source == resonance_series::Source::kThreshold
                               ? after.width - before.width
                               : std::nan("");
        o.sauerbrey_ng_cm2 = quantities::sauerbrey_mass(o.shifts.delta_f_over_n, f0);
        if (o.n == r.sauerbrey_overtone)
            r.sauerbrey_ng_cm2 = o.sauerbrey_ng_cm2;
        shifts.push_back(o.shifts);
        r.overtones.push_back(o);
    }
    // The fit needs the shifts of all overtones, so it can run only after the loop has collected
    // them.
    if (r.sauerbrey_overtone == MassFrom::kFit)
        r.sauerbrey_ng_cm2 = quantities::sauerbrey_mass_fit(shifts, f0);
    return r;
}

} // namespace shift_report
