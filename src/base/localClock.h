#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

// The one reader of the local wall clock: the CSV rows' date and time, the log's time
// stamps, the results' local-epoch stamps and the run clock all take their time from here.
namespace local_clock {

// A moment as local calendar time, with the part of the second the calendar leaves out.
struct LocalTime {
    std::tm calendar{};
    int microsecond = 0; // 0..999999
};

LocalTime now();

// The local calendar time of a moment given in whole seconds since 1970 UTC.
std::tm calendar(std::time_t seconds);

// Microseconds from 1970-01-01 00:00 of the local wall clock, counted as if that clock were
// UTC (so a local time of 1970-01-01 00:00:01 gives 1 000 000 in every time zone).
std::int64_t epoch_microseconds(std::chrono::system_clock::time_point when);
std::int64_t epoch_microseconds();

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);

// Seconds since 1970-01-01 00:00 UTC with their fraction, for measuring spans of time.
double wall_seconds();

} // namespace local_clock
