/*
 * Turns the two text layouts into columns of shifts, one set for each overtone, in rising order of
 * n. layout_of picks the layout from the header, and read hands the remaining lines to read_tidy
 * or read_rheoqcm. Both draw on one Lines object, which splits lines, parses numbers and words
 * errors with the current line number. The first bad field ends the reading with a failure, while
 * an empty field becomes NaN.
 */
#include "data_stats/shiftTableText.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "base/numberText.h"
#include "data_stats/csvFields.h"
#include "data_stats/measurementExport.h"

namespace shift_table_text {

namespace {

using shift_table::ComplexShift;
using shift_table::OvertoneShiftColumns;
using shift_table::ShiftColumns;

constexpr double kNaN = ComplexShift::kNaN;

using csv_fields::split;

// A header field without the blanks and quotes that spreadsheets and pandas put around it.
std::string_view bare(std::string_view field) {
    // The result is a view into the caller's text, so it lives no longer than that text. A field
    // of nothing but blanks and quotes comes out empty.
    while (!field.empty() && (field.front() == ' ' || field.front() == '"'))
        field.remove_prefix(1);
    while (!field.empty() && (field.back() == ' ' || field.back() == '"'))
        field.remove_suffix(1);
    return field;
}

// The overtone number of a column named prefix + digits; 0 for any other name.
int overtone_of(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
        return 0;
    int n = 0;
    for (char c : name.substr(prefix.size())) {
        // Testing n before the multiplication keeps it at 10009 or below, so a long run of digits
        // cannot overflow. "delf3" gives 3, while "delf3_sd" gives 0 because of the underscore.
        if (c < '0' || c > '9' || n > 1000)
            return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Reads the lines after the header; stops at the first error.
class Lines {
public:
    Lines(std::istream& in, const std::string& path) : _in(in), _path(path) {}

    // The next non-empty line split into fields; false at the end.
    bool next(std::vector<std::string_view>& fields) {
        // The fields are views into _line, so they hold only until the next call. Blank lines are
        // skipped but still counted, which keeps line numbers in errors equal to those in the
        // file.
        while (std::getline(_in, _line)) {
            ++_number;
            if (!_line.empty() && _line.back() == '\r')
                _line.pop_back();
            if (_line.empty())
                continue;
            split(_line, fields);
            return true;
        }
        return false;
    }

    std::string failure(const std::string& why) const { return "The file " + _path + " " + why; }
    std::string where(std::string_view column) const {
        return "in line " + std::to_string(_number) + ", column " + std::string(column);
    }
    Result<double> number(std::string_view field, std::string_view column) const {
        // A missing value is not an error: it becomes NaN and later steps pass over it. Only text
        // that does not parse fails.
        if (bare(field).empty())
            return kNaN;
        if (const auto value = number_text::parse(field))
            return *value;
        return Result<double>::failure(failure("has \"" + std::string(field) + "\" " +
                                               where(column) + ", which is not a number."));
    }
    std::string field_count(std::size_t got, std::size_t named) const {
        return failure("has " + std::to_string(got) + " fields in line " + std::to_string(_number) +
                       " where its header names " + std::to_string(named) + ".");
    }
    // next returns false both at the end of the file and on a read error; this tells them apart
    // afterwards.
    bool bad() const { return _in.bad(); }

private:
    std::istream& _in;
    const std::string& _path;
    std::string _line;
    std::size_t _number = 1;
};

std::string odd_overtones_only(int n, std::string_view where) {
    return "names overtone " + std::to_string(n) + " " + std::string(where) +
           "; overtones are odd numbers.";
}

// read_tidy asks for the full number of rows and fills them by index; read_rheoqcm asks for none
// and appends line by line.
OvertoneShiftColumns empty_column(int n, std::size_t rows, bool absolute) {
    OvertoneShiftColumns c;
    c.n = n;
    c.absolute = absolute;
    c.time_s.assign(rows, kNaN);
    c.df = c.df_sd = c.dg = c.dg_sd = c.time_s;
    return c;
}

// One value of the tidy export: one overtone at one time.
struct TidyValue {
    std::size_t row;
    int n;
    double time_s, df, dg;
};

// Works in two passes: the lines are first collected with the row each belongs to, then spread
// into columns once the number of rows is known. An overtone missing from a row keeps NaN there.
Result<ShiftColumns> read_tidy(Lines& lines) {
    constexpr std::size_t kFields = 10, kTime = 0, kN = 2, kF = 3, kDf = 4, kGamma = 6, kD = 7,
                          kDd = 8;
    static const char* const kNames[kFields] = {
        "time_s",   "clock_time", "overtone",    "f_hz",         "delta_f_hz", "delta_f_over_n_hz",
        "gamma_hz", "d_ppm",      "delta_d_ppm", "temperature_c"};
    std::vector<TidyValue> values;
    std::vector<double> row_times;
    double time_sum = 0, time_count = 0;
    int last_n = 0;
    std::vector<std::string_view> fields;
    double v[kFields];
    while (lines.next(fields)) {
        if (fields.size() != kFields)
            return Result<ShiftColumns>::failure(lines.field_count(fields.size(), kFields));
        // Only the columns used below are parsed, so the clock time, the normalised shift and the
        // temperature may hold any text.
        for (std::size_t c : {kTime, kN, kF, kDf, kGamma, kD, kDd}) {
            const auto value = lines.number(fields[c], kNames[c]);
            if (!value)
                return Result<ShiftColumns>::failure(value.error());
            v[c] = *value;
        }
        const int n = int(v[kN]);
        if (!(double(n) == v[kN] && n > 0 && n % 2 == 1))
            return Result<ShiftColumns>::failure(
                lines.failure("names overtone \"" + std::string(fields[kN]) + "\" " +
                              lines.where(kNames[kN]) + "; overtones are odd numbers."));
        // The export writes each time's (or each cycle's) overtones rising.
        if (n <= last_n || row_times.empty()) {
            // A number that does not rise starts a new row: 3, 5, 7, 3, 5 makes two rows, and 3, 3
            // makes two as well. The row before it gets its mean time now, as its last line has
            // just passed.
            if (!row_times.empty())
                row_times.back() = time_sum / time_count;
            row_times.push_back(kNaN);
            time_sum = time_count = 0;
        }
        last_n = n;
        if (std::isfinite(v[kTime])) {
            time_sum += v[kTime];
            ++time_count;
        }
        // D is in ppm, hence the 1e-6. With f = 14999900, Δf = -100, D = 12 and ΔD = 2, the
        // reference is 10 · 15000000 / 2 · 1e-6 = 75 Hz. A NaN among the four makes dg NaN but
        // leaves df usable.
        const double gamma_ref = (v[kD] - v[kDd]) * (v[kF] - v[kDf]) / 2 * 1e-6;
        values.push_back({row_times.size() - 1, n, v[kTime], v[kDf], v[kGamma] - gamma_ref});
    }
    // No later line closes the last row, so its mean time is set here.
    if (!row_times.empty())
        row_times.back() = time_sum / time_count;

    // The map's order by key gives the rising n that the columns promise.
    std::map<int, OvertoneShiftColumns> by_n;
    for (const TidyValue& value : values) {
        auto at = by_n.find(value.n);
        if (at == by_n.end())
            at = by_n.emplace(value.n, empty_column(value.n, row_times.size(), false)).first;
        OvertoneShiftColumns& c = at->second;
        c.time_s[value.row] = value.time_s;
        c.df[value.row] = value.df;
        c.dg[value.row] = value.dg;
    }
    ShiftColumns columns;
    columns.origin = shift_table::Origin::tidy;
    columns.time_s = std::move(row_times);
    for (auto& [n, c] : by_n)
        columns.overtones.push_back(std::move(c));
    return columns;
}

// Where one overtone's two values are in a RheoQCM-layout row.
struct PairColumns {
    // SIZE_MAX marks a column not seen yet; the pairing check in read_rheoqcm rejects it before it
    // can be used as an index.
    std::size_t f = SIZE_MAX, gamma = SIZE_MAX;
    bool absolute = false;
};

Result<ShiftColumns> read_rheoqcm(Lines& lines, std::string_view header) {
    std::vector<std::string_view> names;
    split(header, names);
    std::size_t time_column = SIZE_MAX;
    std::map<int, PairColumns> shifts, absolutes;
    for (std::size_t c = 0; c < names.size(); ++c) {
        const std::string_view name = bare(names[c]);
        if (name == "t(s)")
            time_column = c;
        const struct {
            const char* prefix;
            std::map<int, PairColumns>& into;
            bool is_f;
        } kinds[] = {{"delf", shifts, true},
                     {"delg", shifts, false},
                     {"freq", absolutes, true},
                     {"gamma", absolutes, false}};
        for (const auto& kind : kinds)
            if (const int n = overtone_of(name, kind.prefix)) {
                // An even overtone fails the whole file instead of being ignored. delf0 does not
                // get here, as overtone_of returns 0 for it.
                if (n % 2 == 0)
                    return Result<ShiftColumns>::failure(
                        lines.failure(odd_overtones_only(n, "in column " + std::string(name))));
                (kind.is_f ? kind.into[n].f : kind.into[n].gamma) = c;
            }
    }
    if (time_column == SIZE_MAX)
        return Result<ShiftColumns>::failure(
            lines.failure("has no time column t(s), which the RheoQCM layout starts with."));
    // Shifts where the file has them, else absolute values to be referenced.
    for (auto& [n, pair] : absolutes)
        if (!shifts.count(n)) {
            // Absolute values step in only if the overtone has neither delf nor delg. A file with
            // delf5, freq5 and gamma5 but no delg5 keeps the half pair and fails below.
            pair.absolute = true;
            shifts[n] = pair;
        }
    if (shifts.empty())
        return Result<ShiftColumns>::failure(
            lines.failure("has no columns delf{n} and delg{n} (or freq{n} and gamma{n}) of any "
                          "overtone n."));
    for (const auto& [n, pair] : shifts) {
        const std::string f = (pair.absolute ? "freq" : "delf") + std::to_string(n);
        const std::string g = (pair.absolute ? "gamma" : "delg") + std::to_string(n);
        if (pair.f == SIZE_MAX || pair.gamma == SIZE_MAX)
            return Result<ShiftColumns>::failure(lines.failure(
                "has " + (pair.f == SIZE_MAX ? g + " but no " + f : f + " but no " + g) +
                "; the models need both values of every overtone."));
    }

    ShiftColumns columns;
    columns.origin = shift_table::Origin::rheoqcm;
    for (const auto& [n, pair] : shifts)
        columns.overtones.push_back(empty_column(n, 0, pair.absolute));
    std::vector<std::string_view> fields;
    while (lines.next(fields)) {
        // Equal counts make every column index taken from the header valid for this line.
        if (fields.size() != names.size())
            return Result<ShiftColumns>::failure(lines.field_count(fields.size(), names.size()));
        const auto time = lines.number(fields[time_column], "t(s)");
        if (!time)
            return Result<ShiftColumns>::failure(time.error());
        columns.time_s.push_back(*time);
        // o counts along with the map, whose order is the one columns.overtones was filled in.
        std::size_t o = 0;
        for (const auto& [n, pair] : shifts) {
            OvertoneShiftColumns& c = columns.overtones[o++];
            const auto f = lines.number(fields[pair.f], bare(names[pair.f]));
            const auto g = lines.number(fields[pair.gamma], bare(names[pair.gamma]));
            if (!f || !g)
                return Result<ShiftColumns>::failure(!f ? f.error() : g.error());
            c.time_s.push_back(*time);
            c.df.push_back(*f);
            c.dg.push_back(*g);
            c.df_sd.push_back(kNaN);
            c.dg_sd.push_back(kNaN);
        }
    }
    return columns;
}

} // namespace

// The tidy header must match exactly, while one known column is enough for RheoQCM. A header with
// only t(s) is thus accepted here, and read_rheoqcm then says which columns it lacks.
std::optional<TextLayout> layout_of(std::string_view header) {
    if (header == measurement_export::tidy_header())
        return TextLayout::tidy;
    std::vector<std::string_view> names;
    split(header, names);
    for (std::string_view name : names) {
        name = bare(name);
        if (name == "t(s)" || overtone_of(name, "delf") || overtone_of(name, "freq"))
            return TextLayout::rheoqcm;
    }
    return std::nullopt;
}

Result<shift_table::ShiftColumns> read(std::istream& in, std::string_view header, TextLayout layout,
                                       const std::string& path) {
    Lines lines(in, path);
    auto columns = layout == TextLayout::tidy ? read_tidy(lines) : read_rheoqcm(lines, header);
    // Without this check, a file cut short by a read error would pass as a complete one.
    if (columns && lines.bad())
        return Result<ShiftColumns>::failure(lines.failure("cannot be read."));
    if (columns)
        columns.value().assumed_sd = true;
    return columns;
}

} // namespace shift_table_text
