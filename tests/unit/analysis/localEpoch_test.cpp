/*
 * Checks the day count from 1970-01-01, including a date before it and a leap day, and the local
 * wall-clock time in microseconds under several time zones. The zone test changes the process's TZ
 * variable and restores it at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "analysis/localEpoch.h"

using namespace analysis;

namespace {

TEST(LocalEpoch, DaysFromCivil) {
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
    EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
    EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
    EXPECT_EQ(days_from_civil(2024, 2, 29), 19782);
}

#ifndef _WIN32
// The local wall clock counted as if it were UTC: the zone's offset is added to the epoch.
TEST(LocalEpoch, CountsTheLocalWallClockAsUtc) {
    const char* saved = std::getenv("TZ");
    // Copied because setenv may invalidate the string that getenv returned.
    const std::string old = saved ? saved : "";
    using namespace std::chrono;
    const system_clock::time_point t{microseconds(1700000000123456LL)};
    const struct {
        const char* tz;
        // POSIX TZ offsets count westward: "CET-1" is one hour ahead of UTC, hence +3600.
        long long offset_s;
    } zones[] = {{"UTC0", 0}, {"CET-1", 3600}, {"EST5", -18000}, {"IST-5:30", 19800}};
    for (const auto& z : zones) {
        setenv("TZ", z.tz, 1);
        tzset();
        EXPECT_EQ(local_epoch_microseconds(t), 1700000000123456LL + z.offset_s * 1000000LL) << z.tz;
    }
    if (saved)
        setenv("TZ", old.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
#endif

} // namespace
