#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "data_stats/shiftReport.h"

// The complex shifts Δf*_n = Δf_n + iΔΓ_n of a run over time, what the film models take: one
// row per time with every overtone's shifts and their SDs, read from a run (its per-sweep
// results), our tidy export or a file in the RheoQCM layout. No Qt.
namespace shift_table {

// One overtone's shifts in one row, Hz; NaN where the row has no value.
struct ComplexShift {
    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    double df = kNaN, df_sd = kNaN, dg = kNaN, dg_sd = kNaN;
};

struct ShiftRow {
    double time_s = ComplexShift::kNaN;
    std::vector<ComplexShift> shifts; // in the order of ShiftTable::overtones
};

enum class Origin { run, tidy, rheoqcm };

// "run", "tidy export", "RheoQCM layout"
const char* origin_name(Origin origin);

struct ShiftTable {
    Origin origin = Origin::run;
    std::string csv_path;       // a run's measurement CSV, whose metadata names its crystal
    std::vector<int> overtones; // rising n
    std::vector<ShiftRow> rows;
    // The layout holds no SDs: every df_sd and dg_sd is NaN and the caller assumes one.
    bool assumed_sd = false;
    std::string reference;             // "against the means over 0 to 60 s", "as the file has them"
    std::vector<std::string> warnings; // overtones left out, and why
};

// A run's reference when none is given: its first minute, as velmora-cli export takes it.
inline constexpr shift_report::Interval kRunReference{0, 60};

// Reads a run's measurement CSV with its per-sweep results file beside it, the per-sweep
// results file itself, a tidy export or a file in the RheoQCM layout, told apart by their
// headers. A run has one row per cycle (the k-th sweep of every overtone, at their mean time,
// as its RheoQCM export pairs them) and the per-sweep SDs. The shifts are taken against the
// means over `reference`; without one, a run against kRunReference, absolute RheoQCM values
// against their first row, and shifts stay as the file has them. An overtone without a value
// in the reference is left out with a warning; errors are in words a user can act on.
Result<ShiftTable> load(const std::string& path,
                        const std::optional<shift_report::Interval>& reference);

} // namespace shift_table
