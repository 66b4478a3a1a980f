#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "data_stats/measurementTable.h"
#include "data_stats/sweepsTable.h"

// Each overtone's resonance over time as the statistics read it, from whichever estimate the
// run has: the fitted resonance of every sweep, or the threshold chain's values (the CSV's
// rows, or the threshold columns of the per-sweep file). The two widths differ in kind, so
// the series says which it holds. No Qt.
namespace resonance_series {

enum class Source {
    kFit,       // width: the fitted half-bandwidth Γ_n
    kThreshold, // width: the full width 0.3 dB below the smoothed maximum, W_n
};

// "fit" or "threshold", as the reports name it.
const char* source_name(Source source);

struct Overtone {
    int n = 1;
    std::vector<double> time_s;    // relative time, s
    std::vector<double> frequency; // f_n, Hz; NaN where there is none
    std::vector<double> width;     // Hz, Γ_n or W_n by the source
};

struct Series {
    Source source = Source::kThreshold;
    std::vector<Overtone> overtones; // by rising n
    const Overtone* overtone(int n) const;
};

// The CSV's rows: Frequency and Dissipation · 10^6.
Series of_measurements(const measurement_table::Table& table);
// Every sweep's fitted f_n and Γ_n; a sweep whose fit failed reads NaN.
Series of_fit(const sweeps_table::Table& table);
// Every sweep's threshold chain values.
Series of_threshold(const sweeps_table::Table& table);

// Which estimate a reader asks for: the fit where the run has one, else the threshold chain;
// or one of them.
enum class Choice { kBest, kFit, kThreshold };

struct Loaded {
    Series series;
    std::string csv_path; // the measurement CSV of the run, whose metadata file is beside it
};

// A measurement CSV (with the per-sweep results file beside it, when there is one) or a
// per-sweep results file itself. Asking for the fit of a run without a per-sweep results
// file is an error; so are the readers' errors.
Result<Loaded> load(const std::string& path, Choice choice);

} // namespace resonance_series
