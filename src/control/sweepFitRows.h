#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/logger.h"
#include "common/rowFile.h"
#include "common/warnOnce.h"
#include "control/csvRowWriter.h"
#include "run/runMessages.h"

// The per-sweep results file of one measurement: each analysed sweep's fit becomes a row of
// "<csv name>.sweeps.csv" beside the measurement CSV, timed on the CSV's Relative_time scale.
// Fits that come before the run clock has its origin wait for it; beyond kHeldRows the oldest,
// and at the run's end all still waiting, are written without a time. A fit that fails is told
// once per overtone, and again when it works. A run that writes none ignores the fits.
class SweepFitRows {
public:
    static constexpr std::size_t kHeldRows = 2000;

    // `rows`: the run's CSV, which names the file and keeps the run clock; it must outlive this.
    SweepFitRows(const CsvRowWriter& rows, bool writes);

    // One record of the run, after the CSV has taken it: a fit makes its row, and held rows
    // are written once the run clock has its origin.
    void receive(const run::Message& message);
    // The run's end: the rows still waiting are written without a time.
    void finish();

    // The span of rows kept in memory while the file cannot be written; older ones are lost.
    void set_kept_seconds(double seconds) { _kept_seconds = seconds; }
    // The file's name (no folder), while the run writes one.
    std::optional<std::string> file_name() const;
    // For a run summary: the fits received that converged and those that failed.
    long fitted() const { return _fitted; }
    long failed() const { return _failed; }
    // The file once the first row was made (rows kept while writing fails, rows lost).
    const RowFile* file() const { return _file.get(); }
    RowFile* file() { return _file.get(); }

private:
    void tell(const run::SweepFit& fit);
    // `stamp_us`: the newest fit's stamp, local-epoch microseconds.
    void write(std::string rows, double stamp_us);
    void write_held();

    const CsvRowWriter& _rows;
    bool _writes;
    std::deque<run::SweepFit> _held;
    std::map<int, WarnOnce> _fit_warnings; // by overtone number
    WarnOnce _file_warning{"Rows are written to the per-sweep results file again", Logger::e};
    std::unique_ptr<RowFile> _file;
    double _kept_seconds = RowFile::kKeptSeconds;
    long _fitted = 0;
    long _failed = 0;
};
