#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The Date and Time fields of the measurement files kept as numbers: a day of every-sample
// rows as text would take hundreds of megabytes. No Qt.
namespace clock_column {

// A wall-clock reading "YYYY-MM-DD" and "HH:MM:SS" as seconds since 1970-01-01 00:00:00 of the
// same clock. No time zone or daylight saving applies, so every reading converts back to the
// text it came from; anything else in the fields is not a reading (NaN).
double seconds_of(std::string_view date, std::string_view time);

// "YYYY-MM-DD HH:MM:SS" of whole seconds from seconds_of.
std::string text_of(double seconds);

// One reading per row. Fields that are not a reading in the written form (empty in a short
// row, edited by hand) keep their text, so text(row) is always "Date Time" as written.
class ClockColumn {
public:
    void reserve(std::size_t rows);
    void push(std::string_view date, std::string_view time);
    // The rows of `more` after this column's own.
    void append(const ClockColumn& more);

    std::size_t size() const { return _seconds.size(); }
    const std::vector<double>& seconds() const { return _seconds; }
    std::string text(std::size_t row) const;

private:
    std::vector<double> _seconds;
    std::vector<std::pair<std::size_t, std::string>> _odd; // by rising row
};

} // namespace clock_column
