#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "data_stats/allanDeviation.h"
#include "data_stats/measurementTable.h"
#include "data_stats/resonanceSeries.h"
#include "data_stats/shiftReport.h"

// The shift report of one measurement file as `velmora-cli stats --json` prints it and the
// viewer's Statistics tab shows it: the crystal from the run's metadata file when it states
// one, else the nominal nearest the data. Qt Core for the JSON text.
namespace file_report {

struct Request {
    shift_report::Interval initial, final;
    shift_report::MassFrom mass;
    bool allan = false; // also the Allan deviation of each f_n over the initial interval
};

struct FileReport {
    shift_report::ShiftReport report;
    bool f0_from_metadata = false;
    std::vector<allan_deviation::AllanCurve> allan; // in the order of report.overtones, when asked
};

// `series` is of the run whose measurement CSV is `csv_path`; the metadata file is read beside
// it. The Allan deviations are of the series' own samples: per sweep for the fit.
Result<FileReport> of_series(const resonance_series::Series& series, const std::string& csv_path,
                             const Request& request);
// `table` is the file at `csv_path`, already loaded: the threshold chain's rows.
Result<FileReport> of_table(const measurement_table::Table& table, const std::string& csv_path,
                            const Request& request);

// One indented JSON object; a value that is not a number is null. "source" says which estimate
// the numbers are of: the fit reports ΔΓ_n and ΔD_n, the threshold chain the change of its
// 0.3-dB width instead ("delta_width_hz"), which is neither.
std::string json_text(const FileReport& report);

} // namespace file_report
