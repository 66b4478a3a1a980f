/*
 * Converts a time point to the microsecond count its local wall clock would have if read as UTC.
 * Whole seconds go through the C library to local calendar fields, which days_from_civil and plain
 * arithmetic turn back into a count.
 */
#include "analysis/localEpoch.h"

#include <ctime>

namespace analysis {

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
    // Years counted from March, so that the leap day ends the year.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    // Months count from March as 0: 1 March gives 2 / 5 + 0 = 0, 1 January gives 1532 / 5 + 0 =
    // 306.
    const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

std::int64_t local_epoch_microseconds(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto since = duration_cast<microseconds>(when.time_since_epoch());
    std::int64_t seconds = since.count() / 1000000;
    std::int64_t micros = since.count() % 1000000;
    // Division truncates toward zero, so a time before 1970 leaves a negative remainder: -1
    // microsecond becomes second -1 plus 999999.
    if (micros < 0) {
        micros += 1000000;
        --seconds;
    }
    const std::time_t utc = std::time_t(seconds);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &utc);
#else
    localtime_r(&utc, &local);
#endif
    const std::int64_t days =
        days_from_civil(local.tm_year + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday));
    const std::int64_t local_seconds =
        days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return local_seconds * 1000000 + micros;
}

std::int64_t local_epoch_microseconds() {
    return local_epoch_microseconds(std::chrono::system_clock::now());
}

} // namespace analysis
