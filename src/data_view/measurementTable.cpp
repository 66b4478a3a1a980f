/*
 * Loads a measurement CSV into a table of time, temperature, clock time and overtones. The header
 * decides the column layout, and the loader then picks columns by their position in that layout,
 * so layout_for and load must change together. A file with a single measurement does not say in
 * its columns which overtone it holds, so the number is taken from the file's name. Problems come
 * back as a failed Result with a message naming the file.
 */
#include "data_view/measurementTable.h"

#include <algorithm>
#include <cmath>

#include "analysis/quantities.h"
#include "common/switcher.h"
#include "data_view/multiscanCsv.h"

namespace measurement_table {

namespace {

const std::string kSingleFrequency = "Resonance_Frequency";

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string file_name(const std::string& path) {
    // Both separators are accepted; a path without one is already a bare name.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool single_measurement(const std::vector<std::string>& header) {
    return std::find(header.begin(), header.end(), kSingleFrequency) != header.end();
}

// A single measurement's file carries one frequency and one dissipation column; every other
// header is a multiscan file's, whose missing names the reader reports.
multiscan_csv::Layout layout_for(const std::vector<std::string>& header) {
    // load relies on this order: texts 0 and 1 are joined into the clock time, numeric 0 and 1 are
    // time and temperature, and frequency and dissipation pairs start at numeric 2.
    multiscan_csv::Layout layout;
    const auto& all = multiscan_csv::required_columns();
    layout.text = {all[0], all[1]};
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

// The pointer refers into `overtones`, so it is valid only until that vector changes; null means
// the table has no such overtone.
const Overtone* Table::overtone(int n) const {
    for (const Overtone& o : overtones)
        if (o.n == n)
            return &o;
    return nullptr;
}

Result<int> overtone_of_file_name(const std::string& path) {
    std::string stem = file_name(path);
    if (ends_with(stem, ".csv"))
        stem.resize(stem.size() - 4);
    // The underscore is part of the match: "run_3th Overtone.csv" loses ".csv" and then ends in
    // "_3th Overtone".
    for (int i = 0; i < int(overtone_names.size()); ++i)
        if (ends_with(stem, std::string("_") + overtone_names[std::size_t(i)]))
            return quantities::overtone_number(i);
    return Result<int>::failure("The file " + path +
                                " is a single measurement's file, but its name does not end in "
                                "the overtone it holds (\"_fundamental.csv\", \"_3th "
                                "Overtone.csv\" … \"_9th Overtone.csv\"); rename it so it does.");
}

Result<Table> load(const std::string& path) {
    bool single = false;
    auto columns = multiscan_csv::load_columns(path, [&](const std::vector<std::string>& header) {
        // Kept from the header callback, because the steps after reading also need to know which
        // kind of file it is.
        single = single_measurement(header);
        return layout_for(header);
    });
    if (!columns)
        return Result<Table>::failure(columns.error());
    int single_n = 1;
    if (single) {
        const auto n = overtone_of_file_name(path);
        if (!n)
            return Result<Table>::failure(n.error());
        single_n = *n;
    }
    multiscan_csv::Columns& c = columns.value();
    if (c.rows == 0)
        return Result<Table>::failure("The file " + path + " holds no complete data row yet.");

    Table t;
    t.time_s = std::move(c.values[0]);
    t.temperature = std::move(c.values[1]);
    t.clock_time = std::move(c.texts[0]);
    for (std::size_t r = 0; r < t.clock_time.size(); ++r)
        t.clock_time[r] += " " + c.texts[1][r];
    // Frequency and dissipation columns follow in pairs, by rising overtone.
    for (std::size_t pair = 0; 2 + 2 * pair + 1 < c.values.size(); ++pair) {
        // The loop's bound asks for both columns of a pair: with four numeric columns, pair 0
        // takes 2 and 3, and pair 1 stops because 5 is not below 4.
        Overtone o;
        o.n = single ? single_n : quantities::overtone_number(int(pair));
        o.frequency = std::move(c.values[2 + 2 * pair]);
        o.legacy_dissipation = std::move(c.values[3 + 2 * pair]);
        // An overtone whose frequencies are all NaN is left out, so a position in `overtones` does
        // not tell the number; look it up by n.
        if (has_number(o.frequency))
            t.overtones.push_back(std::move(o));
    }
    if (t.overtones.empty())
        return Result<Table>::failure("The file " + path + " holds no frequency value.");
    return t;
}

} // namespace measurement_table
