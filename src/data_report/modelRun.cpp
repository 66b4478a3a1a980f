/*
 * Turns a stored run into film properties over time. solve loads the shift table, refuses a
 * solution whose overtones the run lacks, fixes f0 and collects the solved rows into one column
 * per quantity. solve_rows does the work row by row and hands each result to a callback, so a
 * caller can use the rows without storing them. The rows have to be taken in order, because the
 * Voigt result of one row is carried into the next.
 */
#include "data_report/modelRun.h"

#include <algorithm>
#include <cmath>

#include "run_files/runMetadata.h"

namespace model_run {

F0 choose_f0(const shift_table::ShiftTable& table, std::optional<double> given) {
    if (given)
        return {*given, "given"};
    // A table without a csv_path has no metadata to look up and falls through to the default.
    if (!table.csv_path.empty()) {
        const run_metadata::Notes notes = run_metadata::read_notes(table.csv_path);
        if (notes.nominal_frequency_hz)
            return {*notes.nominal_frequency_hz,
                    "the crystal's nominal frequency in the run's metadata"};
        // The refusal text is carried into the description, so the user can read why 5 MHz was
        // assumed.
        if (!notes.refused.empty())
            return {kDefaultF0Hz, "assumed: " + notes.refused, true};
    }
    return {kDefaultF0Hz, "assumed: the file names no crystal", true};
}

std::vector<int> missing_overtones(const ModelSettings& settings,
                                   const std::vector<int>& overtones) {
    std::vector<int> missing;
    if (settings.kind != ModelKind::solve)
        return missing;
    const films::Solve& s = settings.solve;
    // The second search keeps a repeated overtone from being listed twice: 3, 5, 3 against a table
    // of 5 and 7 gives just 3.
    for (int n : {s.n1, s.n2, s.n3})
        if (std::find(overtones.begin(), overtones.end(), n) == overtones.end() &&
            std::find(missing.begin(), missing.end(), n) == missing.end())
            missing.push_back(n);
    return missing;
}

void solve_rows(const shift_table::ShiftTable& table, const ModelSettings& settings,
                const std::function<void(double, const ModelRow&)>& each) {
    films::VoigtResult last_voigt; // none yet: the first row searches from scratch
    std::vector<films::OvertoneShift> shifts;
    const double assumed = films::kAssumedShiftSdHz;
    for (const shift_table::ShiftRow& row : table.rows) {
        shifts.clear();
        // Position o ties a shift to table.overtones[o], so unusable shifts are skipped in place.
        // A row left with no shifts is still solved and reported, which keeps one callback per
        // table row.
        for (std::size_t o = 0; o < row.shifts.size(); ++o) {
            const auto& s = row.shifts[o];
            if (!std::isfinite(s.df) || !std::isfinite(s.dg))
                continue;
            shifts.push_back({table.overtones[o], s.df, table.assumed_sd ? assumed : s.df_sd, s.dg,
                              table.assumed_sd ? assumed : s.dg_sd});
        }
        each(row.time_s, model_solutions::solve_row(settings, shifts, last_voigt));
    }
}

namespace {

std::string overtone_list(const std::vector<int>& overtones) {
    std::string text;
    for (int n : overtones)
        text += (text.empty() ? "" : ", ") + std::to_string(n);
    return text;
}

} // namespace

Result<Series> solve(const std::string& path, ModelSettings settings,
                     const std::optional<shift_report::Interval>& reference) {
    const auto table = shift_table::load(path, reference);
    if (!table)
        return Result<Series>::failure(table.error());
    // Checked once against the table's overtones, before any row is solved; a single row may still
    // lack one of them.
    if (const auto missing = missing_overtones(settings, table->overtones); !missing.empty())
        return Result<Series>::failure("The solution " + films::solve_name(settings.solve) +
                                       " needs overtone " + overtone_list(missing) +
                                       ", which the run has no shifts of (it has " +
                                       overtone_list(table->overtones) + ").");
    Series series;
    series.kind = settings.kind;
    series.f0 = choose_f0(*table, std::nullopt);
    // settings is a copy, so the caller's f0_hz is untouched. It must be set before solve_rows,
    // which uses it for every row.
    settings.f0_hz = series.f0.hz;
    series.reference = table->reference;
    series.warnings = table->warnings;
    const auto& quantities = model_solutions::model_quantities(settings.kind);
    const std::size_t rows = table->rows.size();
    series.time_s.reserve(rows);
    series.value.assign(quantities.size(), {});
    series.sd.assign(quantities.size(), {});
    for (std::size_t q = 0; q < quantities.size(); ++q) {
        series.value[q].reserve(rows);
        series.sd[q].reserve(rows);
    }
    solve_rows(*table, settings, [&](double time_s, const ModelRow& row) {
        series.time_s.push_back(time_s);
        series.solved += row.ok;
        series.thin += row.thin;
        // The row's values run quantity by quantity, each followed by its SD where it has one.
        std::size_t column = 0;
        // column runs ahead of q by the SDs already passed: the four film quantities have their
        // values in columns 0, 2, 4 and 6. An unsolved row pushes NaN to every list, so all of
        // them stay as long as time_s.
        for (std::size_t q = 0; q < quantities.size(); ++q) {
            const double nan = films::kNaN;
            series.value[q].push_back(row.ok ? row.values[column] : nan);
            ++column;
            if (quantities[q].sd_name) {
                series.sd[q].push_back(row.ok ? row.values[column] : nan);
                ++column;
            } else {
                series.sd[q].push_back(nan);
            }
        }
    });
    return series;
}

} // namespace model_run
