#pragma once

#include <QElapsedTimer>

#include <optional>
#include <string>

#include "analysis/analysisSettings.h"
#include "control/diskWatch.h"
#include "control/runController.h"

// What `velmora-cli acquire` was asked to run.
struct AcquireRequest {
    SourceType source = SourceType::calibration;
    std::string port;
    std::string speed;
    std::optional<int> sampling_time;
    bool archive = false;             // keep the raw sweeps in an archive beside the CSV
    analysis::Settings analysis;      // the run's analysis choices
    std::optional<double> duration_s; // a measurement's length; unset: until Ctrl-C
    // Warn while the data folder's disk has room for less writing than this.
    double space_warning_s = DiskWatch::kDefaultWarnSeconds;
    // Rows that cannot be written are kept this long; older ones are lost, as a marked gap.
    double kept_unwritten_s = RowFile::kKeptSeconds;
};

// One acquisition without the window, from the instrument's folders to its closing line: it
// starts the run, keeps one status line up to date, takes each line typed on standard input
// as a marker, stops at the duration or on Ctrl-C (a calibration ends by itself) and prints
// the run's summary.
class AcquireSession {
public:
    explicit AcquireSession(AcquireRequest request);

    // Runs in the event loop to the end; the exit status: 0 done, 1 a calibration that
    // reported a failure or a measurement that lost rows or wrote none, 2 a run that
    // could not start.
    int run();

private:
    bool calibration() const { return _request.source == SourceType::calibration; }
    bool start();
    void show(const RunSnapshot& snapshot, const RunStatusView& view);
    void end_calibration(const RunSnapshot& snapshot);
    void mark(const std::string& text);
    // The run ends once: a calibration's child ends by itself after its result; any other
    // run goes through Stop's steps.
    void finish(int status);
    void stopped();

    AcquireRequest _request;
    RunController _run;
    const bool _tty;
    int _exit_status = 0;
    bool _finished = false;
    QElapsedTimer _clock;
    qint64 _last_print_ms = -1000;
};
