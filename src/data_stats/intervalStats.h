#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "base/result.h"
#include "data_stats/multiscanCsv.h"
#include "data_stats/shiftColumn.h"

// The comparison of an initial and a final time interval of a loaded multiscan file, and
// the texts the viewer and velmora-cli report it with. No widgets.
namespace interval_stats {

// The four spin box values, seconds of relative time.
struct Times {
    double initial_start = 0, initial_stop = 0, final_start = 0, final_stop = 0;
};

// A time as the console report prints it: whole seconds without a decimal point ("30"),
// others with up to three decimals ("30.25").
std::string seconds_text(double seconds);

// Index of the first row whose relative time is strictly greater than `value`, or the last
// row's index when no row is.
std::size_t row_index(const std::vector<double>& time_relative, double value);

struct Indices {
    std::size_t i = 0, j = 0, k = 0, l = 0; // initial rows i..j-1, final rows k..l-1
};
Indices indices(const std::vector<double>& time_relative, const Times& times);

struct MeanStd {
    double mean = 0, std = 0; // population standard deviation
};

// Mean and population standard deviation of the numbers among rows a..b-1: a missing
// value (NaN) is skipped; NaN when the rows hold no number at all.
MeanStd mean_std(const ShiftColumn& series, std::size_t a, std::size_t b);
inline MeanStd mean_std(const std::vector<double>& series, std::size_t a, std::size_t b) {
    return mean_std(ShiftColumn(&series), a, b);
}

// sqrt(S / (6 (b - a))) with S the sum over m = a..b-1 of (f[m-1] - 2 f[m] + f[m+1])^2.
// The term at the file's first row has no row before it and uses that first row itself
// in its place, so it reads (f[1] - f[0])^2 and never wraps to the file's end. A term that
// reads a missing value is skipped and the divisor counts the terms used (NaN for none).
// Needs b > a and b < f.size().
double hadamard(const ShiftColumn& f, std::size_t a, std::size_t b);
inline double hadamard(const std::vector<double>& f, std::size_t a, std::size_t b) {
    return hadamard(ShiftColumn(&f), a, b);
}

struct IntervalStats {
    Times times;
    Indices idx;
    double initial_duration = 0, final_duration = 0; // seconds
    std::array<MeanStd, 5> f_initial, f_final, d_initial, d_final;
    std::array<double, 5> h_initial{}, h_final{}; // as computed, not yet divided
    std::array<double, 5> df{}, dd{};             // final mean minus initial mean
};

// The series the comparison reads: the relative times and the shifts by overtone index, as
// columns seen through their reference (a loaded file's shifts need no copy).
struct ShiftSeries {
    const std::vector<double>* time_relative = nullptr;
    std::array<ShiftColumn, 5> f, d;
};

// The whole comparison. Fails, naming the interval and its rows, when an interval holds
// no rows (its stop index not after its start index).
Result<IntervalStats> process(const ShiftSeries& series, const Times& times);
Result<IntervalStats> process(const multiscan_csv::FileShifts& series, const Times& times);

// The console report: its opening block, printed before any index is computed...
std::vector<std::string> console_opening(const Times& times);
// ...the four indices, printed before an empty interval is reported...
std::vector<std::string> console_indices(const Indices& idx);
// ...and the rest of the report after the indices.
std::vector<std::string> console_body(const IntervalStats& report);

// The lines of the viewer's output box.
std::vector<std::string> output_lines(const IntervalStats& report);

// Two decimals, "nan" for any NaN.
std::string two_decimals(double value);

} // namespace interval_stats
