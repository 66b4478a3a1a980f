/*
 * Reads either kind of measurement file into one table with a pair of columns per overtone. The
 * header decides the layout during parsing, and for a single measurement the file name then gives
 * the overtone. load and append_new_rows share the same two steps: read_rows parses what lies
 * beyond the read mark, and take_rows moves it into the table, keeping the columns equally long.
 * An append needs a table that load has filled, because its mark tells where to go on.
 */
#include "data_stats/measurementTable.h"

#include <algorithm>
#include <cmath>

#include "analysis/quantities.h"
#include "base/switcher.h"
#include "data_stats/multiscanCsv.h"

namespace measurement_table {

namespace {

const std::string kSingleFrequency = "Resonance_Frequency";

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string file_name(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool single_measurement(const std::vector<std::string>& header) {
    return std::find(header.begin(), header.end(), kSingleFrequency) != header.end();
}

// A single measurement's file carries one frequency and one dissipation column; every other
// header is a multiscan file's, whose missing names the reader reports.
multiscan_csv::Layout layout_for(const std::vector<std::string>& header) {
    multiscan_csv::Layout layout;
    const auto& all = multiscan_csv::required_columns();
    // The positions are those of required_columns: 0 and 1 the clock, 2 and 3 relative time and
    // temperature, then frequency and dissipation in turn. take_rows relies on this order for both
    // layouts.
    layout.clock = {all[0], all[1]};
    if (single_measurement(header)) {
        layout.numeric = {all[2], all[3], kSingleFrequency, "Dissipation"};
        layout.kind = "a single measurement's file";
    } else {
        layout.numeric.assign(all.begin() + 2, all.end());
    }
    return layout;
}

bool has_number(const std::vector<double>& values) {
    return std::any_of(values.begin(), values.end(), [](double v) { return !std::isnan(v); });
}

} // namespace

const OvertoneColumns* Table::overtone(int n) const {
    for (const OvertoneColumns& o : overtones)
        if (o.n == n)
            return &o;
    return nullptr;
}

// The ".csv" ending is matched in lower case and may be absent. What remains must end in an
// underscore and an entry of overtone_names, whose index gives the overtone number.
Result<int> overtone_of_file_name(const std::string& path) {
    std::string stem = file_name(path);
    if (ends_with(stem, ".csv"))
        stem.resize(stem.size() - 4);
    for (int i = 0; i < int(overtone_names.size()); ++i)
        if (ends_with(stem, std::string("_") + overtone_names[std::size_t(i)]))
            return quantities::overtone_number(i);
    return Result<int>::failure("The file " + path +
                                " is a single measurement's file, but its name does not end in "
                                "the overtone it holds (\"_fundamental.csv\", \"_3th "
                                "Overtone.csv\" … \"_9th Overtone.csv\"); rename it so it does.");
}

namespace {

// The columns read from a file of either kind, and the overtone of its pairs.
struct Read {
    multiscan_csv::Columns columns;
    bool single = false;
    int single_n = 1;
};

Result<Read> read_rows(const std::string& path, multiscan_csv::ReadMark& mark) {
    Read read;
    // The callback runs on the header line. On an append that line is replayed from the mark, so
    // read.single is set there as well.
    auto columns = multiscan_csv::read_new_columns(
        path,
        [&](const std::vector<std::string>& header) {
            read.single = single_measurement(header);
            return layout_for(header);
        },
        mark);
    if (!columns)
        return Result<Read>::failure(columns.error());
    if (read.single) {
        const auto n = overtone_of_file_name(path);
        if (!n)
            return Result<Read>::failure(n.error());
        read.single_n = *n;
    }
    read.columns = std::move(columns.value());
    return read;
}

// An empty target takes over the new vector's storage, so a first load copies no values.
void append(std::vector<double>& to, std::vector<double>&& more) {
    if (to.empty())
        to = std::move(more);
    else
        to.insert(to.end(), more.begin(), more.end());
}

// The rows read after the table's own; a frequency and dissipation pair follows per rising
// overtone, and only the overtones with a frequency so far are kept.
void take_rows(Table& t, Read&& read) {
    multiscan_csv::Columns& c = read.columns;
    // Must be taken before time_s grows: it is the number of NaN rows that an overtone first seen
    // in this read needs in front.
    const std::size_t before = t.rows();
    append(t.time_s, std::move(c.values[0]));
    append(t.temperature, std::move(c.values[1]));
    t.clock.append(c.clock);
    // Pairs start at column 2. A multiscan file has 12 numeric columns, so the last pair is 4 with
    // columns 10 and 11; a single measurement has only pair 0.
    for (std::size_t pair = 0; 2 + 2 * pair + 1 < c.values.size(); ++pair) {
        const int n = read.single ? read.single_n : quantities::overtone_number(int(pair));
        auto& frequency = c.values[2 + 2 * pair];
        auto& dissipation = c.values[3 + 2 * pair];
        // Finds overtone n itself or the place to insert it in rising order: with 1, 3 and 7
        // present, 5 goes before 7.
        auto at = std::find_if(t.overtones.begin(), t.overtones.end(),
                               [n](const OvertoneColumns& o) { return o.n >= n; });
        if (at == t.overtones.end() || at->n != n) {
            if (!has_number(frequency))
                continue;
            OvertoneColumns o;
            o.n = n;
            o.frequency.assign(before, std::nan(""));
            o.legacy_dissipation.assign(before, std::nan(""));
            at = t.overtones.insert(at, std::move(o));
        }
        // A known overtone takes the new rows even if they are all NaN; otherwise its columns
        // would fall behind time_s.
        append(at->frequency, std::move(frequency));
        append(at->legacy_dissipation, std::move(dissipation));
    }
}

} // namespace

Result<Table> load(const std::string& path) {
    Table t;
    auto read = read_rows(path, t.read);
    if (!read)
        return Result<Table>::failure(read.error());
    if (read->columns.rows == 0)
        return Result<Table>::failure("The file " + path + " holds no complete data row yet.");
    take_rows(t, std::move(read.value()));
    if (t.overtones.empty())
        return Result<Table>::failure("The file " + path + " holds no frequency value.");
    return t;
}

Result<std::size_t> append_new_rows(Table& table, const std::string& path) {
    // The read works on a copy of the mark. A failure returns before the table or its mark has
    // changed, so the same rows can be asked for again later.
    multiscan_csv::ReadMark mark = table.read;
    auto read = read_rows(path, mark);
    if (!read)
        return Result<std::size_t>::failure(read.error());
    const std::size_t rows = read->columns.rows;
    take_rows(table, std::move(read.value()));
    table.read = std::move(mark);
    return rows;
}

} // namespace measurement_table
