/*
 * Compares an initial and a final state of a measurement, each given by a start and a stop time,
 * and lays the figures out as text lines. process turns the four times into row indices, refuses a
 * state that holds no rows, then fills in means, deviations and Hadamard figures for five
 * overtones and the differences of the means. The console and output functions format the finished
 * result, apart from a division by overtone number. Index n stands for the same overtone in the
 * labels, the arrays and the divisors.
 */
#include "data_stats/intervalStats.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/numberText.h"

namespace interval_stats {

namespace {

const std::array<const char*, 5> kOvertoneLabels = {
    "Fundamental  = ", "3rd Overtone = ", "5th Overtone = ", "7th Overtone = ", "9th Overtone = "};
const std::array<const char*, 5> kFrequencyNames = {
    "F_0 = ", "F_3 = ", "F_5 = ", "F_7 = ", "F_9 = "};
const std::array<const char*, 5> kDissipationNames = {
    "D_0 = ", "D_3 = ", "D_5 = ", "D_7 = ", "D_9 = "};
const std::string kRule(64, '-');

// Console lines are print-like: the items of a line joined by one blank.
std::string items(std::initializer_list<std::string> parts) {
    std::string line;
    for (const std::string& part : parts) {
        if (&part != parts.begin())
            line += ' ';
        line += part;
    }
    return line;
}

// Relative times carry at most three decimals, so durations are shown with three at most.
std::string duration_text(double seconds) {
    if (std::isnan(seconds))
        return "nan";
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    // Rounding goes through text, so a difference such as 12.300000000000001 becomes the double
    // nearest 12.3 before it is written.
    return number_text::shortest(std::strtod(text, nullptr));
}

void variation_block(std::vector<std::string>& out, const IntervalStats& r) {
    out.push_back("Frequency variation (Hz):");
    for (int n = 0; n < 5; ++n)
        out.push_back(items({kOvertoneLabels[n], two_decimals(r.df[n])}));
    out.push_back("");
    out.push_back("Dissipation variation (ppm):");
    for (int n = 0; n < 5; ++n)
        out.push_back(items({kOvertoneLabels[n], two_decimals(r.dd[n])}));
}

void mean_lines(std::vector<std::string>& out, const std::array<const char*, 5>& names,
                const std::array<MeanStd, 5>& stats) {
    for (int n = 0; n < 5; ++n)
        out.push_back(
            items({names[n], two_decimals(stats[n].mean), "±", two_decimals(stats[n].std)}));
}

} // namespace

std::string two_decimals(double value) {
    // printf may write a NaN with a sign, as -nan, so the word is set here.
    if (std::isnan(value))
        return "nan";
    // The largest double has 309 digits before the point, so 400 characters hold any value with
    // its sign and decimals.
    char text[400];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string seconds_text(double seconds) {
    char text[400];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    std::string out = text;
    // 10.000 loses its zeros and then its point to give 10; nan and inf have no point and pass
    // unchanged.
    if (out.find('.') != std::string::npos) {
        out.erase(out.find_last_not_of('0') + 1);
        if (out.back() == '.')
            out.pop_back();
    }
    // A value such as -0.0001 rounds to -0.000 and is cut to -0.
    return out == "-0" ? "0" : out;
}

// Returns the first row strictly later than `value`, else the last row. For times 0, 1, 2, 3 a
// value of 1 selects row 2 and a value of 9 row 3. The result never passes the last index, which
// hadamard relies on to read one row beyond its interval.
std::size_t row_index(const std::vector<double>& time_relative, double value) {
    for (std::size_t r = 0; r < time_relative.size(); ++r)
        if (time_relative[r] > value)
            return r;
    return time_relative.empty() ? 0 : time_relative.size() - 1;
}

Indices indices(const std::vector<double>& t, const Times& times) {
    return {row_index(t, times.initial_start), row_index(t, times.initial_stop),
            row_index(t, times.final_start), row_index(t, times.final_stop)};
}

// Works on rows a to b - 1 and divides by the number of values, not one less: 2 and 4 give mean 3
// and deviation 1. NaN rows count in neither pass.
MeanStd mean_std(const ShiftColumn& series, std::size_t a, std::size_t b) {
    double count = 0, sum = 0;
    for (std::size_t m = a; m < b; ++m)
        if (const double v = series[m]; !std::isnan(v)) {
            sum += v;
            ++count;
        }
    const double mean = sum / count; // no number at all: 0 / 0, NaN
    double squares = 0;
    for (std::size_t m = a; m < b; ++m)
        if (const double v = series[m]; !std::isnan(v))
            squares += (v - mean) * (v - mean);
    return {mean, std::sqrt(squares / count)};
}

// Square root of the summed squared second differences over 6 times their number. Row b is read as
// the right neighbour of row b - 1, so it must exist. Values 1, 2, 4 give 1 - 4 + 4 = 1 and sqrt(1
// / 6), about 0.41.
double hadamard(const ShiftColumn& f, std::size_t a, std::size_t b) {
    double sum = 0, terms = 0;
    for (std::size_t m = a; m < b; ++m) {
        const double before = m == 0 ? f[0] : f[m - 1];
        const double second = before - 2 * f[m] + f[m + 1];
        if (std::isnan(second))
            continue; // a missing value takes out the differences that read it
        sum += second * second;
        ++terms;
    }
    return std::sqrt(sum / (6.0 * terms));
}

Result<IntervalStats> process(const multiscan_csv::FileShifts& s, const Times& times) {
    ShiftSeries columns;
    columns.time_relative = &s.time_relative;
    for (std::size_t n = 0; n < 5; ++n) {
        columns.f[n] = ShiftColumn(&s.f[n]);
        columns.d[n] = ShiftColumn(&s.d[n]);
    }
    return process(columns, times);
}

Result<IntervalStats> process(const ShiftSeries& s, const Times& times) {
    IntervalStats r;
    r.times = times;
    r.idx = indices(*s.time_relative, times);
    const auto empty = [&](const char* state, std::size_t a, std::size_t b, double start,
                           double stop) {
        return Result<IntervalStats>::failure(
            std::string("The ") + state + " state holds no rows: its start " + seconds_text(start) +
            " s selects row " + std::to_string(a) + " and its stop " + seconds_text(stop) +
            " s row " + std::to_string(b) +
            ". Choose a stop time after the start time, within the file's relative times.");
    };
    // This also catches an empty file, where all four indices are 0, before t is read below. A
    // start and stop both past the end select the last row and are refused as well.
    if (r.idx.j <= r.idx.i)
        return empty("initial", r.idx.i, r.idx.j, times.initial_start, times.initial_stop);
    if (r.idx.l <= r.idx.k)
        return empty("final", r.idx.k, r.idx.l, times.final_start, times.final_stop);

    const auto& t = *s.time_relative;
    // Runs to row j, the first row the mean leaves out.
    r.initial_duration = t[r.idx.j] - t[r.idx.i];
    r.final_duration = t[r.idx.l] - t[r.idx.k];
    for (int n = 0; n < 5; ++n) {
        r.f_initial[n] = mean_std(s.f[n], r.idx.i, r.idx.j);
        r.f_final[n] = mean_std(s.f[n], r.idx.k, r.idx.l);
        r.d_initial[n] = mean_std(s.d[n], r.idx.i, r.idx.j);
        r.d_final[n] = mean_std(s.d[n], r.idx.k, r.idx.l);
        r.h_initial[n] = hadamard(s.f[n], r.idx.i, r.idx.j);
        r.h_final[n] = hadamard(s.f[n], r.idx.k, r.idx.l);
        // NaN in either mean carries over, so an overtone without values in one state shows as
        // nan.
        r.df[n] = r.f_final[n].mean - r.f_initial[n].mean;
        r.dd[n] = r.d_final[n].mean - r.d_initial[n].mean;
    }
    return r;
}

std::vector<std::string> console_opening(const Times& times) {
    return {"DATA PROCESSING",
            seconds_text(times.initial_start),
            seconds_text(times.final_start),
            kRule,
            "DATA PROCESSING: RAW DATA NO REFERENCE TO INITIAL VALUES",
            ""};
}

std::vector<std::string> console_indices(const Indices& idx) {
    return {std::to_string(idx.i), std::to_string(idx.j), std::to_string(idx.k),
            std::to_string(idx.l)};
}

std::vector<std::string> console_body(const IntervalStats& r) {
    std::vector<std::string> out;
    out.push_back(items({"INITIAL TIME INTERVAL = ", duration_text(r.initial_duration)}));
    out.push_back(items({"FINAL TIME INTERVAL = ", duration_text(r.final_duration)}));
    variation_block(out, r);

    out.push_back("FREQUENCY average values and standard deviation (Hz):");
    out.push_back("INITIAL ");
    mean_lines(out, kFrequencyNames, r.f_initial);
    out.push_back("");
    out.push_back("FINAL ");
    mean_lines(out, kFrequencyNames, r.f_final);
    out.push_back("");
    out.push_back(kRule);

    out.push_back("DISSIPATION average values and standard deviation (ppm):");
    out.push_back("INITIAL ");
    mean_lines(out, kDissipationNames, r.d_initial);
    out.push_back("FINAL");
    mean_lines(out, kDissipationNames, r.d_final);
    out.push_back("");
    out.push_back(kRule);
    out.push_back("");

    variation_block(out, r);
    out.push_back(kRule);
    return out;
}

std::vector<std::string> output_lines(const IntervalStats& r) {
    // Divides just the Hadamard figures: 0.42 Hz on the 3rd overtone prints as 0.14, while the
    // variations below stay undivided.
    static const std::array<double, 5> divisor = {1, 3, 5, 7, 9};
    std::vector<std::string> out;
    out.push_back("Frequency Hadamard variance initial state  ");
    // Joined without the extra blank that items puts in, so these lines differ from the console's
    // by one space.
    for (int n = 0; n < 5; ++n)
        out.push_back(kOvertoneLabels[n] + two_decimals(r.h_initial[n] / divisor[n]));
    out.push_back("Frequency Hadamard variance final state  ");
    for (int n = 0; n < 5; ++n)
        out.push_back(kOvertoneLabels[n] + two_decimals(r.h_final[n] / divisor[n]));
    out.push_back("Frequency variation (Hz):");
    for (int n = 0; n < 5; ++n)
        out.push_back(kOvertoneLabels[n] + two_decimals(r.df[n]));
    out.push_back("");
    out.push_back("Dissipation variation (ppm):");
    for (int n = 0; n < 5; ++n)
        out.push_back(kOvertoneLabels[n] + two_decimals(r.dd[n]));
    return out;
}

} // namespace interval_stats
