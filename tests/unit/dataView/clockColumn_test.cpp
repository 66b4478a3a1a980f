/*
 * Pushes date and time texts into a clock column and checks both of its sides: the seconds, which
 * are NaN for a pair that is no valid reading, and the text, which comes back unchanged either
 * way. The conversion is then tested at calendar boundaries, and a second column is appended to
 * show where its rows land.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "data_stats/clockColumn.h"

TEST(ClockColumn, ReadingsConvertBackToTheirTextAndOtherFieldsKeepIt) {
    const struct {
        const char* date;
        const char* time;
        bool reading;
    } cases[] = {
        {"2026-12-15", "10:01:40", true},
        {"2024-02-29", "23:59:59", true},
        {"1969-12-31", "23:59:59", true},
        {"2000-03-01", "00:00:00", true},
        {"2026-02-29", "10:00:00", false},
        {"2026-13-01", "10:00:00", false},
        {"2026-12-15", "24:00:00", false},
        {"2026-12-15", "10:0:00", false},
        {"", "", false},
        {"15.12.2026", "10:00:00", false},
    };
    clock_column::ClockColumn column;
    for (const auto& c : cases)
        column.push(c.date, c.time);
    ASSERT_EQ(column.size(), std::size(cases));
    for (std::size_t r = 0; r < std::size(cases); ++r) {
        const auto& c = cases[r];
        EXPECT_EQ(column.text(r), std::string(c.date) + " " + c.time);
        // NaN marks a pair without a reading. The 1969 case lies one second before the zero point,
        // so a negative number cannot serve as that marker.
        EXPECT_EQ(std::isnan(column.seconds()[r]), !c.reading) << c.date << " " << c.time;
    }

    // One second apart across the end of a day, a leap day and a year.
    const struct {
        const char *date, *time, *next_date, *next_time;
    } steps[] = {
        {"2026-12-15", "23:59:59", "2026-12-16", "00:00:00"},
        {"2024-02-28", "23:59:59", "2024-02-29", "00:00:00"},
        {"2024-02-29", "23:59:59", "2024-03-01", "00:00:00"},
        {"2026-12-31", "23:59:59", "2027-01-01", "00:00:00"},
    };
    for (const auto& s : steps)
        EXPECT_EQ(clock_column::seconds_of(s.next_date, s.next_time) -
                      clock_column::seconds_of(s.date, s.time),
                  1.0)
            << s.date;
    EXPECT_EQ(clock_column::seconds_of("1970-01-01", "00:00:00"), 0.0);

    // Rows appended from another column keep their texts at their new rows.
    clock_column::ClockColumn more;
    more.push("", "");
    more.push("2026-12-16", "00:00:00");
    column.append(more);
    // The ten cases fill rows 0 to 9, so the appended rows are 10 and 11. Row 10 has two empty
    // fields and still keeps the joining space.
    EXPECT_EQ(column.text(std::size(cases)), " ");
    EXPECT_EQ(column.text(std::size(cases) + 1), "2026-12-16 00:00:00");
}
