/*
 * Turns a run's stored results into one series per overtone, so later statistics need not know
 * which file they came from. The loader picks the file from the path and the choice, reads it
 * through that table's own reader and hands the table to one of three converters. Each converter
 * copies the columns and sets the source, which tells readers what kind of width they hold.
 */
#include "data_stats/resonanceSeries.h"

#include <fstream>

#include "analysis/quantities.h"

namespace resonance_series {

const char* source_name(Source source) {
    return source == Source::kFit ? "fit" : "threshold";
}

const Overtone* Series::overtone(int n) const {
    for (const Overtone& o : overtones)
        if (o.n == n)
            return &o;
    return nullptr;
}

Series of_measurements(const measurement_table::Table& table) {
    Series s;
    s.source = Source::kThreshold;
    for (const auto& columns : table.overtones) {
        Overtone o;
        o.n = columns.n;
        // The CSV table has one time column for all overtones, so each gets its own copy;
        // per-sweep tables already carry one per overtone.
        o.time_s = table.time_s;
        o.frequency = columns.frequency;
        o.width.reserve(columns.legacy_dissipation.size());
        for (const double d : columns.legacy_dissipation)
            o.width.push_back(quantities::bandwidth(d));
        s.overtones.push_back(std::move(o));
    }
    return s;
}

Series of_fit(const sweeps_table::Table& table) {
    Series s;
    s.source = Source::kFit;
    for (const auto& sweeps : table.overtones)
        s.overtones.push_back({sweeps.n, sweeps.time_s, sweeps.f_hz, sweeps.gamma_hz});
    return s;
}

Series of_threshold(const sweeps_table::Table& table) {
    Series s;
    s.source = Source::kThreshold;
    for (const auto& sweeps : table.overtones)
        s.overtones.push_back(
            {sweeps.n, sweeps.time_s, sweeps.threshold_f_hz, sweeps.threshold_width_hz});
    return s;
}

Result<Loaded> load(const std::string& path, Choice choice) {
    const bool given_sweeps = sweeps_table::is_sweeps_file(path);
    const std::string sweeps_path = given_sweeps ? path : sweeps_table::path_beside(path);
    Loaded loaded;
    loaded.csv_path = given_sweeps ? sweeps_table::csv_path_of(path) : path;
    // A per-sweep path is read whatever the choice, which then only selects its columns. For a CSV
    // path the neighbouring file is used if it opens, unless the threshold was asked for; a failed
    // load of it is returned as an error, with no fallback to the CSV.
    if (given_sweeps || (choice != Choice::kThreshold && std::ifstream(sweeps_path).good())) {
        const auto sweeps = sweeps_table::load(sweeps_path);
        if (!sweeps)
            return Result<Loaded>::failure(sweeps.error());
        loaded.series = choice == Choice::kThreshold ? of_threshold(*sweeps) : of_fit(*sweeps);
        return loaded;
    }
    if (choice == Choice::kFit)
        return Result<Loaded>::failure("The run of " + path + " has no per-sweep results file (" +
                                       sweeps_path + "), so it has no fitted resonances.");
    const auto table = measurement_table::load(path);
    if (!table)
        return Result<Loaded>::failure(table.error());
    loaded.series = of_measurements(*table);
    return loaded;
}

} // namespace resonance_series
