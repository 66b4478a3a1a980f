#pragma once

#include <cstddef>

#include "data_stats/allanDeviation.h"
#include "data_stats/measurementTable.h"
#include "data_stats/resonanceSeries.h"
#include "data_stats/shiftReport.h"

// How steady one overtone is over an interval, in the normalised view Δf_n/n: its noise,
// what that noise means in Sauerbrey mass, its drift and its Allan deviation. No Qt.
namespace stability_figures {

struct Figures {
    int n = 1;
    allan_deviation::AllanCurve allan; // of Δf_n/n, Hz
    double sd_hz = 0;                  // population standard deviation of Δf_n/n
    double mass_resolution_ng_cm2 = 0; // sd_hz × C(f0)
    double drift_hz_per_h = 0;         // least-squares slope of Δf_n/n against time
    std::size_t rows = 0;              // rows in the interval holding a frequency
};

// A reference shifts Δf_n by a constant, which none of these figures sees, so they come from
// f_n itself. NaN where the interval holds too few rows (see interval_summary). The CSV's
// rows are moving means of ten sweeps and understate the noise: give the per-sweep series
// where the run has one.
Figures of_overtone(const resonance_series::Overtone& overtone,
                    const shift_report::Interval& interval, double f0);
Figures of_overtone(const measurement_table::Table& table,
                    const measurement_table::OvertoneColumns& overtone,
                    const shift_report::Interval& interval, double f0);

} // namespace stability_figures
