#pragma once

#include <memory>
#include <vector>

#include "data_stats/sweepsTable.h"

// What the viewer draws of one overtone's fitted sweeps: Δf_n/n, ΔD_n or ΔΓ_n per sweep
// against the mean over the viewer's initial interval (the first fitted sweep when the
// interval holds none). The values are the sweeps' own; the shift is taken as they are read
// (ShiftColumn). Sweeps without a relative time are left out, as they cannot be placed on the
// shared time axis; failed fits stay in as NaN, a gap in the curve. No Qt.
namespace fitted_series {

enum class Quantity { shift_over_n, dissipation_shift, half_bandwidth_shift };

struct Series {
    int n = 1;
    std::vector<double> time_s; // the measurement CSV's Relative_time scale, rising
    std::vector<double> values; // f (Hz), D (10^-6) or Γ (Hz); NaN where the fit failed
    double reference = 0;       // NaN when no sweep was fitted
    double scale = 1;           // 1/n for Δf_n/n
};

Series of(const sweeps_table::OvertoneSeries& overtone, Quantity what, double initial_start,
          double initial_end);

} // namespace fitted_series
