/*
 * Turns wall-clock text into seconds since 1970 and back, and stores one number per row. Pushing a
 * row parses its two fields with seconds_of; when that gives NaN, the row's text goes into a side
 * list keyed by row number. Reading a row back formats the number through text_of, or looks in the
 * side list when the number is NaN. The two calendar functions are inverses of each other and must
 * share the same day offset, 719468.
 */
#include "data_stats/clockColumn.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "data_stats/hugePages.h"

namespace clock_column {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr long long kDay = 86400;

// The digits of `text` from `at` on, `count` of them; -1 when one is not a digit.
int digits(std::string_view text, std::size_t at, std::size_t count) {
    // The caller must make sure that at + count lies within the text; seconds_of checks both
    // lengths first.
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 of a date of the proleptic Gregorian calendar, counted in eras of
// 400 years (146097 days) that start on 1 March, so the leap day ends each year.
long long days_from_civil(int year, int month, int day) {
    year -= month <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down: January
    // of year 0 counts as year -1 and falls in era -1, not 0.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long year_of_era = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 31 for April
    // (m = 1), 61 for May (m = 2).
    const long long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

void civil_from_days(long long days, int& year, int& month, int& day) {
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long day_of_era = days - era * 146097;
    // The corrections take out the leap days before dividing by 365. On the era's last day,
    // 146096, they give 145999 / 365 = 399, where the plain division would give 400.
    const long long year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long long day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long long shifted_month = (5 * day_of_year + 2) / 153;
    day = int(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    month = int(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    year = int(year_of_era + era * 400 + (month <= 2));
}

} // namespace

double seconds_of(std::string_view date, std::string_view time) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' || time.size() != 8 ||
        time[2] != ':' || time[5] != ':')
        return kNaN;
    const int year = digits(date, 0, 4), month = digits(date, 5, 2), day = digits(date, 8, 2);
    const int hour = digits(time, 0, 2), minute = digits(time, 3, 2), second = digits(time, 6, 2);
    // The month is tested before days_in_month uses it as an index, and the -1 from digits fails
    // each lower bound.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return kNaN;
    return double(days_from_civil(year, month, day) * kDay + hour * 3600 + minute * 60 + second);
}

std::string text_of(double seconds) {
    if (!std::isfinite(seconds))
        return {};
    const long long whole = (long long)std::floor(seconds);
    long long days = whole / kDay, in_day = whole % kDay;
    // Second -1 divides into day 0 and remainder -1; this makes it day -1 at 86399, which is
    // 1969-12-31 23:59:59.
    if (in_day < 0) {
        in_day += kDay;
        --days;
    }
    int year = 0, month = 0, day = 0;
    civil_from_days(days, year, month, day);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day,
                  int(in_day / 3600), int(in_day / 60 % 60), int(in_day % 60));
    return buf;
}

void ClockColumn::reserve(std::size_t rows) {
    _seconds.reserve(rows);
    prefer_huge_pages(_seconds);
}

void ClockColumn::push(std::string_view date, std::string_view time) {
    const double s = seconds_of(date, time);
    if (std::isnan(s)) {
        std::string text(date);
        text += ' ';
        text += time;
        _odd.emplace_back(_seconds.size(), std::move(text));
    }
    _seconds.push_back(s);
}

void ClockColumn::append(const ClockColumn& more) {
    // Taken before the insert, so that row 2 of `more` after 10 own rows is filed as row 12 and
    // the list stays rising, as the binary search in text needs.
    const std::size_t offset = _seconds.size();
    _seconds.insert(_seconds.end(), more._seconds.begin(), more._seconds.end());
    for (const auto& [row, text] : more._odd)
        _odd.emplace_back(offset + row, text);
}

std::string ClockColumn::text(std::size_t row) const {
    if (!std::isnan(_seconds[row]))
        return text_of(_seconds[row]);
    const auto odd =
        std::lower_bound(_odd.begin(), _odd.end(), row,
                         [](const auto& entry, std::size_t r) { return entry.first < r; });
    return odd != _odd.end() && odd->first == row ? odd->second : std::string();
}

} // namespace clock_column
