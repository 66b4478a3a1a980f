/*
 * Splits a system clock moment into whole seconds and microseconds, turns the seconds into local
 * calendar fields through the C library and, for the epoch stamps, counts those fields back as if
 * they were UTC. One split serves both parts of a stamp, so its microseconds belong to the same
 * instant as its seconds. wall_seconds bypasses the calendar, so the zone offset does not touch
 * it.
 */
#include "base/localClock.h"

namespace local_clock {

namespace {

// Whole seconds since 1970 and the microseconds past them; the remainder is never negative.
struct SplitTime {
    std::int64_t seconds;
    std::int64_t micros;
};

SplitTime split(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto since = duration_cast<microseconds>(when.time_since_epoch());
    SplitTime t{since.count() / 1000000, since.count() % 1000000};
    // Division truncates toward zero, so a moment before 1970 leaves a negative remainder: -1
    // microsecond splits into 0 and -1, which becomes -1 second and 999999.
    if (t.micros < 0) {
        t.micros += 1000000;
        --t.seconds;
    }
    return t;
}

} // namespace

std::tm calendar(std::time_t seconds) {
    std::tm local{};
#ifdef _WIN32
    // The argument order is the reverse of localtime_r's; both fill the caller's struct, not a
    // shared one.
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    return local;
}

LocalTime now() {
    const SplitTime t = split(std::chrono::system_clock::now());
    return {calendar(std::time_t(t.seconds)), int(t.micros)};
}

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
    // Years counted from March, so that the leap day ends the year.
    year -= month <= 2 ? 1 : 0;
    // Subtracting 399 rounds negative years down: year -1 falls in era -1 as year 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    // March counts as month 0, and (153 * m + 2) / 5 gives the days before month m: 31 for April,
    // 61 for May.
    const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // An era of 400 years has 146097 days; 719468 is the count for 1970-01-01, which therefore
    // yields 0.
    return era * 146097 + day_of_era - 719468;
}

std::int64_t epoch_microseconds(std::chrono::system_clock::time_point when) {
    const SplitTime t = split(when);
    const std::tm local = calendar(std::time_t(t.seconds));
    const std::int64_t days =
        days_from_civil(local.tm_year + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday));
    // The stamp follows the zone offset, so it steps back an hour when summer time ends.
    const std::int64_t local_seconds =
        days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return local_seconds * 1000000 + t.micros;
}

std::int64_t epoch_microseconds() {
    return epoch_microseconds(std::chrono::system_clock::now());
}

double wall_seconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

} // namespace local_clock
