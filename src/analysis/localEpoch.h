#pragma once

#include <chrono>
#include <cstdint>

namespace analysis {

// Microseconds from 1970-01-01 00:00 of the local wall clock, counted as if that clock were
// UTC (so a local time of 1970-01-01 00:00:01 gives 1 000 000 in every time zone).
std::int64_t local_epoch_microseconds(std::chrono::system_clock::time_point when);
std::int64_t local_epoch_microseconds();

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);

} // namespace analysis
