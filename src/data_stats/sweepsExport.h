#pragma once

#include <ostream>
#include <vector>

#include "base/result.h"
#include "data_stats/measurementExport.h"
#include "data_stats/shiftReport.h"
#include "data_stats/sweepsTable.h"

// A run's per-sweep results in the layouts of measurement_export, with the fitted f_n, Γ_n
// and D_n = 2 Γ_n / f_n of every sweep: the CSV's rows are moving means of the threshold
// chain and would hide both the fit and its scatter. The tidy layout has one row per sweep
// whose fit converged; RheoQCM and QSense want one time per row, so theirs have one row per
// cycle (the k-th sweep of every overtone) at the mean time of its sweeps, a failed fit left
// empty. No Qt.
namespace sweeps_export {

// One overtone's reference: the means of its fitted values over an interval.
struct Reference {
    double f_hz = 0, gamma_hz = 0;
    double d_ppm() const { return 2 * gamma_hz / f_hz * 1e6; }
};

// The references of table.overtones in their order; an interval without a fitted value of
// an overtone is an error that names it.
Result<std::vector<Reference>> reference_means(const sweeps_table::Table& table,
                                               const shift_report::Interval& interval);

void write(std::ostream& out, measurement_export::Format format, const sweeps_table::Table& table,
           const std::vector<Reference>& reference);

} // namespace sweeps_export
