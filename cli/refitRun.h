#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analysis/peakPosition.h"
#include "archive/sweepArchive.h"
#include "base/result.h"

namespace archive {
class ArchiveReader;
}
class Worker;

// What a refit changes in the run's own analysis settings.
struct RefitSettings {
    std::optional<double> threshold_db;  // of the cut-off frequencies
    std::optional<double> spline_factor; // one smoothing factor for every overtone
    // How the resonance is read off the fitted curve; the run's own method unless set.
    std::optional<analysis::PeakMethod> peak_method;
    int jobs = 1; // threads analysing sweeps at the same time
};

// A run analysed again from its archive: every archived sweep goes through the analysis chain
// of the acquisition, and its results through a Worker as the window's drain hands them over,
// one sweep per drain, with the sweep's own stamp as the time. So the rows, their values and
// their times are those the live run wrote, up to the drain's delay in the time columns.
//
// The sweeps are analysed `jobs` at a time, apart from the averaging; the averaging, the
// warm-up and the Worker take them one by one in the run's order, so the result does not
// depend on the number of jobs. Only a batch of sweeps is in memory at any time.
class RefitRun {
public:
    // Rows go to "<csv_folder>/<csv_stamp><the Worker's suffix>.csv". An archive's peak
    // position that names no method reads as the grid (the command refuses it unless told).
    RefitRun(const archive::RunSettings& run, const RefitSettings& settings,
             const std::string& csv_folder, const std::string& csv_stamp);
    ~RefitRun();

    // Analyses the reader's sweeps to the end of its stream; `progress` after each sweep, with
    // the sweeps done so far.
    void run(archive::ArchiveReader& reader, const std::function<void(std::size_t)>& progress);

    const Worker& worker() const { return *_worker; }
    // The run's settings with the refit's changes.
    const archive::RunSettings& settings() const { return _run; }
    std::size_t sweeps() const { return _sweeps; }
    // The wall clock of the last sweep, seconds since 1970 UTC.
    std::optional<double> last_sweep_unix_time() const { return _last_unix_time; }

private:
    struct Job;
    struct Replay;
    void analyse(std::vector<Job>& batch) const;

    archive::RunSettings _run;
    int _jobs;
    std::unique_ptr<Worker> _worker;
    std::unique_ptr<Replay> _replay;
    double _now = 0; // the stamp of the sweep in hand, the Worker's clock
    std::size_t _sweeps = 0;
    std::optional<double> _last_unix_time;
};
