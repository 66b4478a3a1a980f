/*
 * Loads a table of complex shifts: it picks a reader from the path and header line, gathers each
 * overtone's values in columns, takes them against a reference and turns them into rows. load
 * tries a per-sweep file first, then a text layout, then a per-sweep file beside the path. Each of
 * these ends in referenced, which subtracts a reference where one applies and drops an overtone
 * that lacks it. Columns can hold absolute frequencies until that step, so rows_of has to run
 * after it.
 */
#include "data_stats/shiftTable.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "data_stats/intervalSummary.h"
#include "data_stats/shiftTableColumns.h"
#include "data_stats/shiftTableText.h"
#include "data_stats/sweepsTable.h"

namespace shift_table {

namespace {

constexpr double kNaN = ComplexShift::kNaN;

// Fifteen digits keep long run times exact in messages: 1234567.5 prints as it is, where the
// stream's default of six would give 1.23457e+06.
std::string seconds(const shift_report::Interval& interval) {
    std::ostringstream text;
    text.precision(15);
    text << interval.start << " to " << interval.end << " s";
    return text.str();
}

// A run's cycles: the k-th sweep of every overtone, at the mean time of those that have one.
ShiftColumns run_columns(const sweeps_table::Table& table) {
    std::size_t cycles = 0;
    for (const auto& s : table.overtones)
        cycles = std::max(cycles, s.rows());
    ShiftColumns columns;
    columns.time_s.assign(cycles, kNaN);
    for (std::size_t k = 0; k < cycles; ++k) {
        double sum = 0, count = 0;
        for (const auto& s : table.overtones)
            if (k < s.rows() && std::isfinite(s.time_s[k])) {
                sum += s.time_s[k];
                ++count;
            }
        // A cycle without a finite time divides 0.0 by 0.0, so its row time is NaN. Times of 10,
        // 10.4 and 10.8 s give 10.4 s.
        columns.time_s[k] = sum / count;
    }
    for (const auto& s : table.overtones) {
        OvertoneShiftColumns c;
        c.n = s.n;
        // df and dg hold f and gamma themselves until subtract turns them into shifts. A constant
        // reference leaves the SDs as they are.
        c.absolute = true;
        const auto padded = [cycles](std::vector<double> values) {
            // An overtone with fewer sweeps gets NaN for its last cycles, which lets rows_of read
            // every column with the same row index.
            values.resize(cycles, kNaN);
            return values;
        };
        c.time_s = padded(s.time_s);
        c.df = padded(s.f_hz);
        c.df_sd = padded(s.f_sd_hz);
        c.dg = padded(s.gamma_hz);
        c.dg_sd = padded(s.gamma_sd_hz);
        columns.overtones.push_back(std::move(c));
    }
    return columns;
}

// Each value the shift against its reference.
void subtract(OvertoneShiftColumns& c, double df_ref, double dg_ref) {
    for (double& v : c.df)
        v -= df_ref;
    for (double& v : c.dg)
        v -= dg_ref;
}

// The first row that holds both values, for absolute values without a reference interval.
bool reference_to_first_row(OvertoneShiftColumns& c) {
    for (std::size_t r = 0; r < c.df.size(); ++r)
        if (std::isfinite(c.df[r]) && std::isfinite(c.dg[r])) {
            // subtract takes the two references by value. Passed by reference, c.df[r] would
            // become 0 at row r and the rows after it would lose nothing.
            subtract(c, c.df[r], c.dg[r]);
            return true;
        }
    return false;
}

// The interval is tested against the overtone's own times, not the row's mean time, so a sweep
// near an edge can fall outside although its row's time lies inside.
bool reference_to_interval(OvertoneShiftColumns& c, const shift_report::Interval& interval) {
    const auto df = interval_summary::summarise(c.time_s, c.df, interval.start, interval.end);
    const auto dg = interval_summary::summarise(c.time_s, c.dg, interval.start, interval.end);
    // Both means must exist before anything is subtracted, so an overtone is never left with only
    // one of its columns referenced.
    if (df.rows == 0 || dg.rows == 0)
        return false;
    subtract(c, df.mean, dg.mean);
    return true;
}

// Needs df, df_sd, dg and dg_sd of each overtone to be as long as columns.time_s, since they are
// indexed without a check. The shifts of a row follow the order of table.overtones.
ShiftTable rows_of(const ShiftColumns& columns) {
    ShiftTable table;
    table.origin = columns.origin;
    table.assumed_sd = columns.assumed_sd;
    for (const auto& c : columns.overtones)
        table.overtones.push_back(c.n);
    table.rows.resize(columns.time_s.size());
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        ShiftRow& row = table.rows[r];
        row.time_s = columns.time_s[r];
        row.shifts.reserve(columns.overtones.size());
        for (const auto& c : columns.overtones)
            row.shifts.push_back({c.df[r], c.df_sd[r], c.dg[r], c.dg_sd[r]});
    }
    return table;
}

// Takes the shifts against the reference and leaves out the overtones that have none.
Result<ShiftTable> referenced(ShiftColumns columns, const std::string& path,
                              const std::optional<shift_report::Interval>& given) {
    if (columns.time_s.empty())
        return Result<ShiftTable>::failure("The file " + path + " holds no rows of values.");
    // A run therefore always has an interval. For the other origins it may be absent, and then
    // only absolute columns are changed; shifts pass through even if they are all NaN.
    const std::optional<shift_report::Interval> interval =
        columns.origin == Origin::run ? given.value_or(kRunReference) : given;
    std::vector<std::string> warnings;
    bool from_first_row = false;
    auto& overtones = columns.overtones;
    for (auto c = overtones.begin(); c != overtones.end();) {
        bool kept = true;
        if (interval)
            kept = reference_to_interval(*c, *interval);
        else if (c->absolute) {
            kept = reference_to_first_row(*c);
            from_first_row = from_first_row || kept;
        }
        if (!kept)
            warnings.push_back("Overtone " + std::to_string(c->n) + " has no value " +
                               (interval ? "in the reference interval " + seconds(*interval)
                                         : std::string("in any row")) +
                               " and is left out.");
        // erase returns the overtone after the removed one, so c must not advance as well. The
        // warning above reads c->n and has to come before this.
        c = kept ? c + 1 : overtones.erase(c);
    }
    if (overtones.empty())
        return Result<ShiftTable>::failure(
            interval ? "The reference interval " + seconds(*interval) +
                           " holds no value of any overtone in " + path + "."
                     : "The file " + path + " holds no value of any overtone.");
    ShiftTable table = rows_of(columns);
    table.warnings = std::move(warnings);
    table.reference = interval         ? "against the means over " + seconds(*interval)
                      : from_first_row ? "against the first row holding each overtone's values"
                                       : "as the file has them";
    return table;
}

Result<ShiftTable> run(const std::string& sweeps_path, const std::string& csv_path,
                       const std::optional<shift_report::Interval>& reference) {
    const auto sweeps = sweeps_table::load(sweeps_path);
    if (!sweeps)
        return Result<ShiftTable>::failure(sweeps.error());
    auto table = referenced(run_columns(*sweeps), sweeps_path, reference);
    if (table)
        table.value().csv_path = csv_path;
    return table;
}

} // namespace

const char* origin_name(Origin origin) {
    switch (origin) {
    case Origin::run:
        return "run";
    case Origin::tidy:
        return "tidy export";
    case Origin::rheoqcm:
        return "RheoQCM layout";
    }
    return "";
}

Result<ShiftTable> load(const std::string& path,
                        const std::optional<shift_report::Interval>& reference) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Result<ShiftTable>::failure("The file " + path + " cannot be opened.");
    std::string header;
    if (!std::getline(in, header))
        return Result<ShiftTable>::failure("The file " + path + " is empty.");
    if (!header.empty() && header.back() == '\r')
        header.pop_back();
    // The mark has to go before the comparisons below, which match the whole header line.
    if (header.rfind("\xEF\xBB\xBF", 0) == 0) // a byte-order mark, as spreadsheets write
        header.erase(0, 3);

    // run opens the file again by its path, so the header already taken from `in` is not lost to
    // it.
    if (sweeps_table::is_sweeps_file(path) || header == sweeps_table::header())
        return run(path, sweeps_table::csv_path_of(path), reference);
    // This comes before the search for a neighbouring file, so a recognised layout wins even when
    // per-sweep results lie beside it. read continues from `in`, just after the header.
    if (const auto layout = shift_table_text::layout_of(header)) {
        const auto columns = shift_table_text::read(in, header, *layout, path);
        if (!columns)
            return Result<ShiftTable>::failure(columns.error());
        return referenced(*columns, path, reference);
    }
    const std::string sweeps_path = sweeps_table::path_beside(path);
    // The temporary stream only tests that the neighbour can be opened; run then loads it and
    // reports its errors.
    if (std::ifstream(sweeps_path))
        return run(sweeps_path, path, reference);
    return Result<ShiftTable>::failure(
        "The file " + path +
        " is none of the files the models read: a run's measurement CSV with its per-sweep "
        "results file (" +
        sweeps_path +
        ") beside it, a per-sweep results file, a tidy export, or a file in the RheoQCM layout "
        "(t(s), delf{n}, delg{n}). A run recorded without per-sweep results gets them from "
        "velmora-cli refit.");
}

} // namespace shift_table
