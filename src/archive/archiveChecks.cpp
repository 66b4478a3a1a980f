/*
 * Holds sweep windows and records to the instrument's limits and words the first fault found as
 * the end of a sentence the caller begins. record_fault passes a record's window to window_fault
 * with the run's number of readings, so single sweeps and overtone settings meet the same rule. No
 * state is kept between calls.
 */
#include "archive/archiveChecks.h"

#include <algorithm>
#include <cmath>

#include "base/numberText.h"
#include "base/sweepLimits.h"

namespace archive::checks {

namespace {

using number_text::shortest;

// Seconds since 1970 beyond this are no clock's: the year 5138.
constexpr double kLatestUnixTime = 1e11;

std::optional<std::string> readings_fault(const std::vector<std::uint16_t>& counts,
                                          const char* dataset) {
    // max_element gives end() for an empty list, so that is tested before *worst is read. The
    // list's length is not judged here.
    const auto worst = std::max_element(counts.begin(), counts.end());
    if (worst == counts.end() || sweep_limits::count_fits(*worst))
        return std::nullopt;
    return std::string("a reading in ") + dataset + " is " + std::to_string(*worst) +
           ", beyond the converter's 12-bit counts";
}

} // namespace

std::optional<std::string> window_fault(double start, double step, double stop, long long points) {
    if (auto fault = sweep_limits::points_fault(points))
        return fault;
    if (auto fault = sweep_limits::span_fault(start, stop))
        return fault;
    // The plan's step is the span over the readings' gaps; rounding leaves far less than this.
    const double tolerance = 1e-9 * std::max(std::fabs(start), std::fabs(stop));
    // Both comparisons are negated so that a NaN, for which they are false, counts as a fault.
    if (!(step > 0) || !(std::fabs(start + step * double(points - 1) - stop) <= tolerance))
        return "steps of " + shortest(step) + " Hz, which do not lead from " + shortest(start) +
               " to " + shortest(stop) + " Hz in " + std::to_string(points) + " readings";
    return std::nullopt;
}

std::optional<std::string> record_fault(const SweepRecord& r, const RunSettings& s) {
    if (!sweep_limits::overtone_fits(r.overtone))
        return "its overtone (sweeps/overtone) is " + std::to_string(r.overtone) +
               ", no odd overtone from 1 to " + std::to_string(sweep_limits::kMaxOvertone);
    // Overtones 1, 3 and 5 become 0, 1 and 2, the numbering of SweepPlan::overtone.
    const int index = (r.overtone - 1) / 2;
    if (std::none_of(s.run.sweeps.begin(), s.run.sweeps.end(),
                     [index](const SweepPlan& o) { return o.overtone == index; }))
        return "its overtone (sweeps/overtone) " + std::to_string(r.overtone) +
               " has no settings under overtones/";
    if (const auto window = window_fault(r.start_hz, r.step_hz, r.stop_hz, s.points))
        return "its sweeps/start_hz, step_hz and stop_hz make " + *window;
    if (r.cycle < 0)
        return "its cycle (sweeps/cycle) is " + std::to_string(r.cycle);
    if (!std::isfinite(r.time_s) || !(std::fabs(r.unix_time_s) <= kLatestUnixTime))
        return "its time (sweeps/time_s, sweeps/unix_time_s) is " + shortest(r.time_s) + " s, " +
               shortest(r.unix_time_s) + " s since 1970";
    // Converted to double before fabs, so that even the lowest 64-bit integer has a magnitude to
    // compare; the bound is 1e17 µs.
    if (!(std::fabs(double(r.stamp_us)) <= kLatestUnixTime * 1e6))
        return "its stamp (sweeps/stamp_us) is " + std::to_string(r.stamp_us) + " µs";
    // A record not marked as analysed may carry any temperature, even NaN.
    if (r.analysed && !sweep_limits::temperature_fits(r.temperature_c))
        return "its temperature (sweeps/temperature_c) is " + shortest(r.temperature_c) +
               " °C, no temperature the cell reaches";
    if (!std::isfinite(r.controller_status))
        return "its controller status (sweeps/controller_status) is " +
               shortest(r.controller_status);
    if (const auto fault = readings_fault(r.magnitude, "sweeps/magnitude"))
        return fault;
    return readings_fault(r.phase, "sweeps/phase");
}

} // namespace archive::checks
