#include <gtest/gtest.h>

#include "base/localClock.h"
#include "scopedTimeZone.h"

using namespace local_clock;

namespace {

TEST(LocalClock, DaysFromCivil) {
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
    EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
    EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
    EXPECT_EQ(days_from_civil(2024, 2, 29), 19782);
}

#ifndef _WIN32
// The local wall clock counted as if it were UTC: the zone's offset is added to the epoch.
TEST(LocalClock, CountsTheLocalWallClockAsUtc) {
    ScopedTimeZone zone("UTC0");
    using namespace std::chrono;
    const system_clock::time_point t{microseconds(1700000000123456LL)};
    const struct {
        const char* tz;
        long long offset_s;
    } zones[] = {{"UTC0", 0}, {"CET-1", 3600}, {"EST5", -18000}, {"IST-5:30", 19800}};
    for (const auto& z : zones) {
        zone.set(z.tz);
        EXPECT_EQ(epoch_microseconds(t), 1700000000123456LL + z.offset_s * 1000000LL) << z.tz;
    }
}

// Summer and winter time of zones with daylight saving time, north and south.
TEST(LocalClock, DaylightSavingTimeCounts) {
    ScopedTimeZone zone("UTC0");
    using namespace std::chrono;
    const struct {
        const char* tz;
        long long utc_s; // a moment, seconds since 1970 UTC
        long long offset_s;
    } cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1720000000, 7200},    // July 2024: summer time
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1705000000, 3600},    // January 2024
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 1705000000, 39600}, // January: southern summer
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 1720000000, 36000},
        {"EST5EDT,M3.2.0,M11.1.0", 1720000000, -14400},
    };
    for (const auto& c : cases) {
        zone.set(c.tz);
        const system_clock::time_point t{seconds(c.utc_s) + microseconds(250)};
        EXPECT_EQ(epoch_microseconds(t), (c.utc_s + c.offset_s) * 1000000LL + 250)
            << c.tz << " " << c.utc_s;
    }
}

// The calendar every writer formats: the zone's date and time, the day rolling over with it.
TEST(LocalClock, CalendarIsTheLocalDateAndTime) {
    ScopedTimeZone zone("UTC0");
    const struct {
        const char* tz;
        int mday, hour, min;
    } zones[] = {{"UTC0", 14, 22, 13}, {"IST-5:30", 15, 3, 43}, {"EST5", 14, 17, 13}};
    for (const auto& z : zones) {
        zone.set(z.tz);
        const std::tm t = calendar(1700000000); // 2023-11-14 22:13:20 UTC
        EXPECT_EQ(t.tm_year + 1900, 2023) << z.tz;
        EXPECT_EQ(t.tm_mon + 1, 11) << z.tz;
        EXPECT_EQ(t.tm_mday, z.mday) << z.tz;
        EXPECT_EQ(t.tm_hour, z.hour) << z.tz;
        EXPECT_EQ(t.tm_min, z.min) << z.tz;
        EXPECT_EQ(t.tm_sec, 20) << z.tz;
    }
}
#endif

} // namespace
