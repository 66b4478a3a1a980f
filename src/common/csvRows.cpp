/*
 * Turns one measurement, or a run's start time, into text; nothing here opens a file. A row begins
 * with the date and time from one shared helper, and each further number passes through the
 * rounding step before it is formatted, except dissipation, which keeps its full precision. Rows
 * and headers end with the same line ending, so a caller can join them directly.
 */
#include "common/csvRows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/numberText.h"

namespace csv_rows {

double rounded(double value, int decimals) {
    // NaN and the infinities come back unchanged, so a row shows them as they are.
    if (!std::isfinite(value))
        return value;
    // The largest double has 309 digits before the point, so 400 characters leave room for a sign,
    // the point and the two or three decimals used here.
    char buf[400];
    // Rounding works on the exact binary value: 2.675 is stored slightly below that, so two
    // decimals give 2.67, not 2.68.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    double back = value;
    std::from_chars(buf, res.ptr, back);
    return back;
}

std::string single_header() {
    return "Date,Time,Relative_time,Temperature,Resonance_Frequency,Dissipation" +
           std::string(kLineEnd);
}

std::string multi_header() {
    std::string h = "Date,Time,Relative_time,Temperature";
    // All five pairs are named, numbered 0 to 4, even when the rows below hold fewer.
    for (int i = 0; i < 5; ++i)
        h += ",Frequency_" + std::to_string(i) + ",Dissipation_" + std::to_string(i);
    return h + kLineEnd;
}

static std::string date_time(const std::tm& t) {
    char buf[64];
    // A tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 prints as
    // 2024-01. The comma makes date and time two fields.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d,%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

std::string single_row(const std::tm& local, double relative_time, double temperature,
                       double frequency, double dissipation) {
    using number_text::shortest;
    return date_time(local) + "," + shortest(rounded(relative_time, 2)) + "," +
           shortest(rounded(temperature, 2)) + "," + shortest(rounded(frequency, 2)) + "," +
           shortest(dissipation) + kLineEnd;
}

std::string multi_row(const std::tm& local, double relative_time, double temperature,
                      const std::array<double, 5>& frequencies,
                      const std::array<double, 5>& dissipations, std::size_t overtones) {
    using number_text::shortest;
    std::string row = date_time(local) + "," + shortest(rounded(relative_time, 3)) + "," +
                      shortest(rounded(temperature, 2));
    std::size_t pairs = std::min<std::size_t>(overtones, 5);
    // Data beyond the crystal's own overtones widens the row: with overtones 3 and a value only at
    // index 4, pairs becomes 5 and index 3 is written as two empty fields.
    for (std::size_t i = pairs; i < 5; ++i)
        if (frequencies[i] != 0.0 || dissipations[i] != 0.0)
            pairs = i + 1;
    for (std::size_t i = 0; i < pairs; ++i) {
        row += ",";
        if (frequencies[i] != 0.0) // NaN is not 0 and is written
            row += shortest(rounded(frequencies[i], 2));
        row += ",";
        if (dissipations[i] != 0.0)
            row += shortest(dissipations[i]);
    }
    return row + kLineEnd;
}

std::string run_stamp(const std::tm& t) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%s-%02d_%02d-%02d-%02d", t.tm_year + 1900,
                  months[t.tm_mon % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

} // namespace csv_rows
