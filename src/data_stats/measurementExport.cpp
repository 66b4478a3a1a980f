/*
 * Prints a loaded measurement table in one of three text layouts. write hands the table to one
 * writer per layout, which prints a header line and then walks the rows; numbers pass through
 * fixed, so a missing value leaves its separators in place. Two of the layouts work out shifts
 * against the caller's reference values, matched to the table's overtones by position, while the
 * semicolon layout prints absolute values and takes no reference.
 */
#include "data_stats/measurementExport.h"

#include <charconv>
#include <cmath>

#include "base/csvText.h"

namespace measurement_export {

namespace {

std::string number(double value, int decimals) {
    return fixed(value, decimals);
}

std::string hz(double value) {
    return number(value, kHzDecimals);
}

std::string ppm(double value) {
    return number(value, kPpmDecimals);
}

// Neither index is checked: row must be below the table's row count, and both columns must be as
// long as its time column.
quantities::ResonanceValues values_at(const measurement_table::OvertoneColumns& overtone,
                                      std::size_t row) {
    return {overtone.frequency[row], overtone.legacy_dissipation[row]};
}

// One line per table row with two fields per overtone. reference[o] is read without a check, so it
// needs an entry for each of table.overtones.
void rheoqcm(std::ostream& out, const measurement_table::Table& table,
             const std::vector<quantities::ResonanceValues>& reference) {
    out << "t(s),temp(c)";
    for (const auto& overtone : table.overtones)
        out << ",delf" << overtone.n << ",delg" << overtone.n;
    out << '\n';
    for (std::size_t r = 0; r < table.rows(); ++r) {
        out << number(table.time_s[r], kTimeDecimals) << ','
            << number(table.temperature[r], kTemperatureDecimals);
        for (std::size_t o = 0; o < table.overtones.size(); ++o) {
            const auto& overtone = table.overtones[o];
            const auto s = quantities::shifts(overtone.n, reference[o], values_at(overtone, r));
            out << ',' << hz(s.delta_f) << ',' << hz(s.delta_gamma);
        }
        out << '\n';
    }
}

void qsense(std::ostream& out, const measurement_table::Table& table) {
    out << "Time_1 [s]";
    for (const auto& overtone : table.overtones)
        out << ";f" << overtone.n << "_1 [Hz];D" << overtone.n << "_1 [ppm]";
    out << '\n';
    for (std::size_t r = 0; r < table.rows(); ++r) {
        out << number(table.time_s[r], kTimeDecimals);
        for (const auto& overtone : table.overtones) {
            const auto v = values_at(overtone, r);
            out << ';' << hz(v.frequency) << ';'
                << ppm(quantities::dissipation_ppm(v.legacy_dissipation, v.frequency));
        }
        out << '\n';
    }
}

void tidy(std::ostream& out, const measurement_table::Table& table,
          const std::vector<quantities::ResonanceValues>& reference) {
    out << tidy_header() << '\n';
    for (std::size_t r = 0; r < table.rows(); ++r) {
        // The clock fields are the file's text, which may be anything.
        const std::string clock = csv_text_field(table.clock_time(r));
        for (std::size_t o = 0; o < table.overtones.size(); ++o) {
            const auto& overtone = table.overtones[o];
            const auto v = values_at(overtone, r);
            // An overtone without a frequency in this row gets no line here, whereas the two wide
            // layouts still write its fields to keep their columns aligned.
            if (std::isnan(v.frequency))
                continue;
            const auto s = quantities::shifts(overtone.n, reference[o], v);
            out << number(table.time_s[r], kTimeDecimals) << ',' << clock << ',' << overtone.n
                << ',' << hz(v.frequency) << ',' << hz(s.delta_f) << ',' << hz(s.delta_f_over_n)
                << ',' << hz(quantities::half_bandwidth(v.legacy_dissipation)) << ','
                << ppm(quantities::dissipation_ppm(v.legacy_dissipation, v.frequency)) << ','
                << ppm(s.delta_d_ppm) << ',' << number(table.temperature[r], kTemperatureDecimals)
                << '\n';
        }
    }
}

} // namespace

// Through to_chars, which ignores the locale.
std::string fixed(double value, int decimals) {
    // Infinities are treated like NaN and also give an empty field.
    if (!std::isfinite(value))
        return {};
    // The largest double has 309 digits before the point; with a sign and the point that leaves
    // room for 89 decimals, far more than the constants in the header ask for.
    char buf[400];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    // With three decimals, -0.0004 comes out as "-0.000". It holds nothing but the sign, zeros and
    // the point, so the sign is dropped; "-0.001" keeps its own.
    std::string text(buf, res.ptr);
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

const char* tidy_header() {
    return "time_s,clock_time,overtone,f_hz,delta_f_hz,delta_f_over_n_hz,gamma_hz,d_ppm,"
           "delta_d_ppm,temperature_c";
}

std::optional<Format> format_named(std::string_view name) {
    if (name == "rheoqcm")
        return Format::rheoqcm;
    if (name == "qsense")
        return Format::qsense;
    if (name == "tidy")
        return Format::tidy;
    return std::nullopt;
}

std::string file_suffix(Format format) {
    switch (format) {
    case Format::rheoqcm:
        return "_rheoqcm.csv";
    case Format::qsense:
        return "_qsense.txt";
    case Format::tidy:
        break;
    }
    // The tidy case breaks out of the switch to get here, so the function returns a value on each
    // path.
    return "_tidy.csv";
}

void write(std::ostream& out, Format format, const measurement_table::Table& table,
           const std::vector<quantities::ResonanceValues>& reference) {
    switch (format) {
    case Format::rheoqcm:
        return rheoqcm(out, table, reference);
    case Format::qsense:
        return qsense(out, table);
    case Format::tidy:
        return tidy(out, table, reference);
    }
}

} // namespace measurement_export
