/*
 * Carries one acquisition from reserving the data folder to the exit status. After a successful
 * start, `run` connects the controller's signals, the typed lines and the shutdown signals to this
 * object and hands control to the event loop. A calibration that ends by itself goes through
 * `show` and `end_calibration`, then leaves at `calibration_finished`; a reached duration or a
 * shutdown signal goes through `finish` and the controller's stop to `stopped`. `_finished` lets
 * only the first of these endings through, and `_exit_status` carries its result out of the loop.
 */
#include "acquireSession.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <iostream>

#include <unistd.h>

#include "base/numberText.h"
#include "common/fileManager.h"
#include "common/instrumentFiles.h"
#include "common/instrumentStore.h"
#include "common/logger.h"
#include "common/rowFile.h"
#include "common/shutdownSignals.h"
#include "device/directCommands.h"
#include "stdinLines.h"

namespace {

// NaN gets one fixed spelling, whatever its sign bit.
std::string number(double v) {
    return std::isnan(v) ? "nan" : number_text::shortest(v);
}

// One line that tells how the run goes: source, counter, latest results, and what went wrong.
std::string status_line(const RunSnapshot& run, const RunStatusView& view) {
    std::string line;
    switch (run.source) {
    case SourceType::calibration:
        // Sections count from 0 in the snapshot and from 1 on screen: section 0 shows as 1.
        line = "calibration: section " + std::to_string(run.calibration.section + 1) + "/" +
               std::to_string(Constants::calib_sections);
        break;
    case SourceType::serial:
        line = "single " + run.overtone_name + ": sweep " + std::to_string(run.status.counter) +
               "  F " + number(newest(run.single.frequency)) + " Hz  D " +
               number(newest(run.single.dissipation)) + "  T " + number(newest(run.temperature)) +
               " C";
        break;
    // F0 and D0 come from the first entry of `overtones`, whichever overtone the line names as
    // current; that one shows as 0 while it is unset.
    case SourceType::multiscan:
        line = "multiscan: cycle " + std::to_string(run.status.counter) + " overtone " +
               std::to_string(run.status.overtone.value_or(0)) + "  F0 " +
               number(newest(run.overtones[0].frequency)) + " Hz  D0 " +
               number(newest(run.overtones[0].dissipation)) + "  T " +
               number(newest(run.temperature)) + " C";
        break;
    }
    return line + view.cli_words;
}

// Cuts spaces and tabs at both ends and keeps inner ones: in "  a b\t" the first kept index is 2
// and the last 4, so 3 characters remain, "a b". A blank text has no first index and returns
// early.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The run's settings as the request gives them; a measurement's metadata names the firmware.
run::Description run_choices(const AcquireRequest& request, const std::string& firmware) {
    return {request.source, request.port,    request.speed,   request.sampling_time,
            firmware,       request.archive, request.analysis};
}

} // namespace

// Whether the output is a terminal is asked once; it decides between one redrawn line and separate
// lines.
AcquireSession::AcquireSession(AcquireRequest request)
    : _request(std::move(request)), _tty(isatty(STDOUT_FILENO)) {}

// Needs an existing QCoreApplication, whose event loop it runs. The log is closed on both ways
// out.
int AcquireSession::run() {
    Logger logger(LoggerLevel::INFO, false);
    if (!start()) {
        Logger::close();
        return 2;
    }
    // Started before `show` is connected, which reads it; the time spent in `start` does not count
    // towards the duration.
    _clock.start();
    QObject::connect(&_run, &RunController::stop_finished, [this] { stopped(); });
    // `end_calibration` has set the status by the time a calibration ends by itself.
    QObject::connect(&_run, &RunController::calibration_finished,
                     [this] { QCoreApplication::exit(_exit_status); });
    QObject::connect(
        &_run, &RunController::updated,
        [this](const RunSnapshot& snapshot, const RunStatusView& view) { show(snapshot, view); });
    // Every line typed during a measurement marks that moment of the run.
    StdinLines typed;
    if (!calibration())
        QObject::connect(&typed, &StdinLines::line,
                         [this](const std::string& text) { mark(text); });
    ShutdownSignals signals_;
    // An interrupt is a regular end, hence 0; `stopped` can still raise it to 1.
    QObject::connect(&signals_, &ShutdownSignals::requested, [this] { finish(0); });
    QCoreApplication::exec();
    Logger::close();
    return _exit_status;
}

bool AcquireSession::start() {
    // Nothing in the data folder is touched while another run holds it.
    _run.set_folder_advice("--data-folder");
    if (const Status held = _run.reserve_data_folder(""); !held) {
        std::fprintf(stderr, "velmora-cli acquire: %s\n", held.error().c_str());
        return false;
    }
    for (const std::string& folder :
         {Constants::csv_calibration_export_path, Constants::paths().sweep_data_path})
        FileManager::create_dir(folder);
    // Default settings are written, without reading earlier ones first, so the folder must already
    // be reserved.
    InstrumentStore().write_config(TemperatureSettings{});
    // The firmware answers before the child takes the port.
    std::string firmware;
    // A calibration is not asked and goes on with an empty firmware text.
    if (!calibration())
        firmware = direct_commands::query_firmware(LinkSettings::for_port(_request.port)).version;
    // Both limits are set ahead of the start, so that the run begins with them.
    _run.set_space_warning(_request.space_warning_s);
    _run.set_kept_unwritten(_request.kept_unwritten_s);
    const auto started = _run.start(run_choices(_request, firmware));
    if (started)
        return true;
    if (started.error().port_not_listed)
        std::fprintf(stderr, "velmora-cli acquire: port %s is not available\n",
                     _request.port.c_str());
    else
        std::fprintf(stderr, "velmora-cli acquire: %s\n", started.error().reason.c_str());
    return false;
}

// Updates that come after the end are dropped, so no status line is drawn below the closing one.
void AcquireSession::show(const RunSnapshot& snapshot, const RunStatusView& view) {
    if (_finished)
        return;
    // Checked ahead of the duration, so a calibration's own result wins when both fall in one
    // update.
    if (view.calibration_ends) {
        end_calibration(snapshot);
        return;
    }
    // On a terminal the carriage return goes back to the line's start and the escape sequence
    // erases what a longer line before it left over.
    if (_tty) {
        std::cout << "\r" << status_line(snapshot, view) << "\033[K" << std::flush;
    } else if (_clock.elapsed() - _last_print_ms >= 1000) {
        // Elsewhere a line is printed at most once a second. `_last_print_ms` begins at -1000, so
        // even an update at 0 ms passes: 0 + 1000 >= 1000.
        _last_print_ms = _clock.elapsed();
        std::cout << status_line(snapshot, view) << std::endl;
    }
    // Seconds against milliseconds: 2.5 is reached at 2500. The test runs only with an update, so
    // the stop waits for the first one at or after that time.
    if (_request.duration_s && _clock.elapsed() >= *_request.duration_s * 1000)
        finish(0);
}

// Marks the run as finished, so that a later Ctrl-C starts no stop. The event loop goes on until
// the controller reports `calibration_finished`.
void AcquireSession::end_calibration(const RunSnapshot& snapshot) {
    _finished = true;
    if (const auto& outcome = snapshot.calibration_outcome) {
        // Each flag prints as 1 for a failure: [0, 1] means the acquisition succeeded and the
        // peaks failed, which gives status 1.
        std::cout << " Calibration result: [" << int(outcome->acquisition_failed) << ", "
                  << int(outcome->peaks_failed) << "]" << std::endl;
        _exit_status = !outcome->acquisition_failed && !outcome->peaks_failed ? 0 : 1;
    } else {
        console("Warning: the calibration ended without a result");
        _exit_status = 1;
    }
}

void AcquireSession::mark(const std::string& text) {
    if (_finished)
        return;
    const std::string label = trimmed(text);
    if (label.empty())
        return;
    // A marker that is refused is reported, and the run goes on. On a terminal the status line is
    // erased first; the next update draws it again.
    if (const Status marked = _run.add_marker(label); marked)
        std::cout << (_tty ? "\r\033[K" : "") << "velmora-cli acquire: marker \"" << label << "\""
                  << std::endl;
    else
        std::cerr << "velmora-cli acquire: " << marked.error() << std::endl;
}

void AcquireSession::finish(int status) {
    if (_finished)
        return;
    _finished = true;
    // Set before the stop begins, as `stopped` reads it.
    _exit_status = status;
    if (_tty)
        std::cout << std::endl;
    // A calibration is stopped with default steps, a measurement with those for the idle state of
    // its port.
    _run.stop(calibration() ? RunController::StopSteps{}
                            : RunController::idle_state_steps(_request.port));
}

void AcquireSession::stopped() {
    if (!calibration()) {
        // The last line says whether the run's data is all there; the exit status agrees.
        const Worker& worker = _run.worker();
        std::string line =
            "velmora-cli acquire: " + std::to_string(worker.rows().results_received()) +
            " results received, " + std::to_string(worker.rows().rows_written()) + " rows written";
        long lost = 0;
        std::string why;
        // Either file may be absent. Losses add up, but the reason is that of the first file with
        // any: 3 lost rows and 2 lost fits give 5, with the row file's reason.
        for (const RowFile* file : {worker.rows().file(), worker.sweep_fits().file()})
            if (file && file->lost() > 0) {
                lost += file->lost();
                if (why.empty())
                    why = file->failure();
            }
        if (lost > 0)
            line += "; " + std::to_string(lost) + " rows could not be written (" + why + ")";
        const auto no_rows = _run.no_rows_reason();
        if (no_rows)
            line += "; " + *no_rows;
        // Only a 0 is raised to 1; a status that already tells of a failure stays.
        if ((lost > 0 || no_rows) && _exit_status == 0)
            _exit_status = 1;
        std::cout << line << std::endl;
    }
    // An interrupted calibration leaves here too, without a summary.
    QCoreApplication::exit(_exit_status);
}
