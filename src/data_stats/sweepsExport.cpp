/*
 * Turns a table of per-overtone sweep series into delimited text, in one of three layouts picked
 * by the format. A caller first averages a time interval with reference_means, then hands the
 * result to write, which passes it to the layouts that print shifts. References are matched to
 * overtones by position, so they must come from a table with the same overtones in the same order.
 * Two layouts join the overtones by sweep index into one row, while the third gives each converged
 * sweep its own row.
 */
#include "data_stats/sweepsExport.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "base/csvText.h"
#include "data_stats/intervalSummary.h"

namespace sweeps_export {

namespace {

using measurement_export::fixed;

std::string hz(double v) {
    return fixed(v, measurement_export::kHzDecimals);
}

std::string ppm(double v) {
    return fixed(v, measurement_export::kPpmDecimals);
}

// The longest overtone sets the row count, so a run stopped partway through a cycle keeps its last
// sweeps: 10, 10 and 9 rows give 10 cycles, the last without the third overtone.
std::size_t cycles(const sweeps_table::Table& table) {
    std::size_t most = 0;
    for (const auto& s : table.overtones)
        most = std::max(most, s.rows());
    return most;
}

// The mean of one column over the sweeps of cycle k that have it.
template <class Column>
double cycle_mean(const sweeps_table::Table& table, std::size_t k, Column column) {
    // The count is a double so that a cycle without a finite value gives 0/0, a NaN, rather than
    // an integer division by zero.
    double sum = 0, count = 0;
    for (const auto& s : table.overtones)
        if (k < s.rows() && std::isfinite(column(s)[k])) {
            sum += column(s)[k];
            ++count;
        }
    return sum / count;
}

// The explicit reference return type matters: without it the lambda would copy the whole column
// for each element read.
double cycle_time(const sweeps_table::Table& table, std::size_t k) {
    return cycle_mean(
        table, k, [](const auto& s) -> const auto& { return s.time_s; });
}

double cycle_temperature(const sweeps_table::Table& table, std::size_t k) {
    return cycle_mean(
        table, k, [](const auto& s) -> const auto& { return s.temperature_c; });
}

void rheoqcm(std::ostream& out, const sweeps_table::Table& table,
             const std::vector<Reference>& reference) {
    out << "t(s),temp(c)";
    for (const auto& s : table.overtones)
        out << ",delf" << s.n << ",delg" << s.n;
    out << '\n';
    for (std::size_t k = 0; k < cycles(table); ++k) {
        out << fixed(cycle_time(table, k), measurement_export::kTimeDecimals) << ','
            << fixed(cycle_temperature(table, k), measurement_export::kTemperatureDecimals);
        // Indexed rather than range-based because reference[o] has to be read alongside overtone
        // o.
        for (std::size_t o = 0; o < table.overtones.size(); ++o) {
            const auto& s = table.overtones[o];
            // An overtone with no k-th sweep still writes its two separators, which keeps later
            // overtones under their own headings.
            const bool has = k < s.rows();
            out << ',' << (has ? hz(s.f_hz[k] - reference[o].f_hz) : "") << ','
                << (has ? hz(s.gamma_hz[k] - reference[o].gamma_hz) : "");
        }
        out << '\n';
    }
}

// Takes no reference because this layout holds absolute f and D. With gamma 50 Hz and f 5,000,000
// Hz, D is 2 * 50 / 5e6 * 1e6 = 20 ppm.
void qsense(std::ostream& out, const sweeps_table::Table& table) {
    out << "Time_1 [s]";
    for (const auto& s : table.overtones)
        out << ";f" << s.n << "_1 [Hz];D" << s.n << "_1 [ppm]";
    out << '\n';
    for (std::size_t k = 0; k < cycles(table); ++k) {
        out << fixed(cycle_time(table, k), measurement_export::kTimeDecimals);
        for (const auto& s : table.overtones) {
            const bool has = k < s.rows();
            out << ';' << (has ? hz(s.f_hz[k]) : "") << ';'
                << (has ? ppm(2 * s.gamma_hz[k] / s.f_hz[k] * 1e6) : "");
        }
        out << '\n';
    }
}

void tidy(std::ostream& out, const sweeps_table::Table& table,
          const std::vector<Reference>& reference) {
    out << measurement_export::tidy_header() << '\n';
    for (std::size_t k = 0; k < cycles(table); ++k)
        for (std::size_t o = 0; o < table.overtones.size(); ++o) {
            // Rows run by cycle first and overtone second, each with its sweep's own time and
            // temperature instead of the cycle's mean.
            const auto& s = table.overtones[o];
            if (k >= s.rows() || !s.fit_ok[k])
                continue;
            // D is worked out from f and gamma just as Reference::d_ppm does it, so the difference
            // printed below compares like with like. The shift is given both plain and divided by
            // n: -30 Hz on overtone 3 also appears as -10 Hz.
            const double f = s.f_hz[k], d = 2 * s.gamma_hz[k] / f * 1e6;
            out << fixed(s.time_s[k], measurement_export::kTimeDecimals) << ','
                << csv_text_field(s.clock_time[k]) << ',' << s.n << ',' << hz(f) << ','
                << hz(f - reference[o].f_hz) << ',' << hz((f - reference[o].f_hz) / s.n) << ','
                << hz(s.gamma_hz[k]) << ',' << ppm(d) << ',' << ppm(d - reference[o].d_ppm()) << ','
                << fixed(s.temperature_c[k], measurement_export::kTemperatureDecimals) << '\n';
        }
}

} // namespace

Result<std::vector<Reference>> reference_means(const sweeps_table::Table& table,
                                               const shift_report::Interval& interval) {
    std::vector<Reference> means;
    for (const auto& s : table.overtones) {
        const auto f = interval_summary::summarise(s.time_s, s.f_hz, interval.start, interval.end);
        const auto gamma =
            interval_summary::summarise(s.time_s, s.gamma_hz, interval.start, interval.end);
        // Checking f is enough for failed fits, since the loader blanks f and gamma together. One
        // overtone without a value fails the whole call, because skipping it would shift the later
        // references onto the wrong overtones.
        if (f.rows == 0) {
            std::ostringstream why;
            // The default of 6 significant digits would show a bound of 12345.678 as 12345.7, not
            // the interval that was asked for.
            why.precision(15);
            why << "The reference interval " << interval.start << " to " << interval.end
                << " s holds no fitted resonance of overtone " << s.n << ".";
            return Result<std::vector<Reference>>::failure(why.str());
        }
        means.push_back({f.mean, gamma.mean});
    }
    return means;
}

void write(std::ostream& out, measurement_export::Format format, const sweeps_table::Table& table,
           const std::vector<Reference>& reference) {
    switch (format) {
    case measurement_export::Format::rheoqcm:
        return rheoqcm(out, table, reference);
    case measurement_export::Format::qsense:
        return qsense(out, table);
    case measurement_export::Format::tidy:
        return tidy(out, table, reference);
    }
}

} // namespace sweeps_export
