#include "data_stats/shiftReport.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace shift_report {

namespace {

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

double nominal_f0(const measurement_table::Table& table) {
    if (table.overtones.empty())
        return std::nan("");
    const auto& lowest = table.overtones.front();
    const auto all = interval_summary::summarise(table.time_s, lowest.frequency,
                                                 -std::numeric_limits<double>::infinity(),
                                                 std::numeric_limits<double>::infinity());
    if (all.rows == 0)
        return std::nan("");
    return quantities::nominal_fundamental(all.mean / lowest.n);
}

Result<ShiftReport> report(const measurement_table::Table& table, const Interval& initial,
                           const Interval& final, double f0, MassFrom mass) {
    for (const auto& [interval, what] : {std::pair{initial, "initial"}, std::pair{final, "final"}})
        if (Status rows = rows_in(table.time_s, interval, what); !rows)
            return Result<ShiftReport>::failure(rows.error());
    ShiftReport r;
    r.f0 = f0;
    r.sauerbrey_overtone = mass.overtone;
    if (mass.overtone == MassFrom::kDefault)
        r.sauerbrey_overtone =
            table.overtone(3) || table.overtones.size() != 1 ? 3 : table.overtones.front().n;
    if (r.sauerbrey_overtone != MassFrom::kFit && !table.overtone(r.sauerbrey_overtone))
        return Result<ShiftReport>::failure("The file has no values of overtone " +
                                            std::to_string(r.sauerbrey_overtone) +
                                            " to compute the mass from.");

    std::vector<quantities::Shifts> shifts;
    for (const auto& overtone : table.overtones) {
        const IntervalMeans before = interval_means(table.time_s, overtone, initial);
        const IntervalMeans after = interval_means(table.time_s, overtone, final);
        OvertoneReport o;
        o.n = overtone.n;
        o.initial = before.frequency;
        o.final = after.frequency;
        o.shifts = quantities::shifts(o.n, before.mean, after.mean);
        o.sauerbrey_ng_cm2 = quantities::sauerbrey_mass(o.shifts.delta_f_over_n, f0);
        if (o.n == r.sauerbrey_overtone)
            r.sauerbrey_ng_cm2 = o.sauerbrey_ng_cm2;
        shifts.push_back(o.shifts);
        r.overtones.push_back(o);
    }
    if (r.sauerbrey_overtone == MassFrom::kFit)
        r.sauerbrey_ng_cm2 = quantities::sauerbrey_mass_fit(shifts, f0);
    return r;
}

} // namespace shift_report
