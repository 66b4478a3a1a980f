#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "data_report/modelSolutions.h"
#include "data_stats/shiftTable.h"

// A film model over every row of a stored run, as velmora-cli model writes it and the viewer's
// Model tab draws it: the run's shifts against a reference, the crystal's f0 and each row
// solved in time order.
namespace model_run {

using model_solutions::ModelKind;
using model_solutions::ModelRow;
using model_solutions::ModelSettings;

inline constexpr double kDefaultF0Hz = 5e6;

// The crystal's fundamental: `given`, else the nominal one in the run's metadata, else 5 MHz;
// with where it came from, in words.
struct F0 {
    double hz = kDefaultF0Hz;
    std::string from;
    bool assumed = false; // neither given nor in the metadata
};
F0 choose_f0(const shift_table::ShiftTable& table, std::optional<double> given);

// The overtones the solution names that the table lacks (none for the other models).
std::vector<int> missing_overtones(const ModelSettings& settings,
                                   const std::vector<int>& overtones);

// Solves every row in time order, the Voigt fit of each row starting from the row before;
// `each` hears every row's time and solution. The overtones without both shifts in a row are
// left out of its solution; a layout without SDs takes films::kAssumedShiftSdHz.
void solve_rows(const shift_table::ShiftTable& table, const ModelSettings& settings,
                const std::function<void(double time_s, const ModelRow& row)>& each);

// A run's solutions as columns, for plotting.
struct Series {
    ModelKind kind = ModelKind::solve;
    std::vector<double> time_s;
    // One per quantity of model_quantities(kind), one value per row; NaN where a row does not
    // determine it. A quantity without an SD has NaN throughout `sd`.
    std::vector<std::vector<double>> value, sd;
    std::size_t solved = 0; // rows with a solution
    std::size_t thin = 0;   // of which only the mass is determined
    F0 f0;
    std::string reference; // "against the means over 0 to 60 s"
    std::vector<std::string> warnings;
};

// `path` as shift_table::load reads it, the shifts against `reference`; `settings.f0_hz` is
// replaced by choose_f0's (no f0 given). A solution needing an overtone the run lacks is an
// error that names it.
Result<Series> solve(const std::string& path, ModelSettings settings,
                     const std::optional<shift_report::Interval>& reference);

} // namespace model_run
