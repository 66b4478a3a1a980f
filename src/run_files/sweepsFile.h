#pragma once

#include <string>

#include "base/sweepsFileName.h"

#include "base/result.h"
#include "run/runMessages.h"

// The per-sweep results file beside a measurement CSV, "<csv name>.sweeps.csv": one row per
// analysed sweep, not averaged, with its fitted resonance beside the threshold chain's values.
// UTF-8, LF line ends, decimal point, numbers in their shortest round-trip text, "nan" for none.
namespace sweeps_file {

inline constexpr const char* kHeader = sweeps_file_name::kHeader;
inline constexpr const char* kSuffix = sweeps_file_name::kSuffix;

// "<csv path without .csv>.sweeps.csv"; any other name gets ".sweeps.csv" appended.
std::string path_beside(const std::string& csv_path);

// The local time of a local-epoch microsecond stamp, ISO 8601 with milliseconds and the UTC
// offset ("2026-12-16T05:01:02.345+01:00").
std::string clock_time(double stamp_us);

// One row with its line end. `time_s` is on the CSV's Relative_time scale (NaN: not known).
// A fit that failed leaves its columns NaN, whatever values its record carries.
std::string row_text(const run::SweepFit& fit, double time_s);

} // namespace sweeps_file
