#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "common/dataFolderLock.h"
#include "common/logger.h"
#include "common/rowFile.h"
#include "common/warnOnce.h"
#include "control/diskWatch.h"
#include "control/runSnapshot.h"
#include "control/runStatus.h"
#include "control/timedSteps.h"
#include "control/worker.h"
#include "run/runDescription.h"
#include "run_files/runMetadata.h"

// One acquisition run as the window and the command line both see it: it owns the Worker and
// the drain timer, starts and stops the run (Stop's ordered, timed steps spent in the event
// loop), and publishes one snapshot per tick with what that snapshot means (RunStatusView).
class RunController : public QObject {
    Q_OBJECT
public:
    // Stop's steps once the child has gone: the temperature control switched off, then the
    // default temperature settings written. The window adds its panel to each.
    struct StopSteps {
        std::function<void()> control_off;
        std::function<void()> defaults;
    };
    // Pauses of Stop: the port needs a second after the child has gone, the controller half a
    // second after the control went off.
    static constexpr int kPortFreeMs = 1000;
    static constexpr int kControlOffMs = 500;
    // Stop's temperature steps without a panel, through the port of the run: control off, then
    // the default settings written (the command line's end of a run).
    static StopSteps idle_state_steps(const std::string& port);

    explicit RunController(QObject* parent = nullptr);
    ~RunController() override;

    // Describes the run from the user's `choices` and the instrument files of their data
    // folder, builds its Worker and starts it; on success the drain timer runs. The data
    // folder is the run's alone from here until the run ends (Stop, a calibration's end, this
    // controller's end); a folder another run holds refuses the start, naming that run.
    Outcome<Worker::StartFailure> start(const run::Description& choices);
    // Takes the data folder for the next start before the caller writes its files there.
    Status reserve_data_folder(const std::string& folder) {
        return _folder_lock.take(folder, _folder_advice);
    }
    // How the user picks another folder, said when the data folder is in use.
    void set_folder_advice(std::string advice) { _folder_advice = std::move(advice); }
    // Takes over a Worker whose run has begun, as start does after a successful start.
    void adopt(std::unique_ptr<Worker> worker);
    // Runs Stop's steps; ignored while a sequence runs. `stop_finished` follows the last.
    void stop(StopSteps steps);
    // Stop's steps are running, or a calibration's end.
    bool stopping() const { return _steps.running(); }
    // The acquisition child is alive.
    bool running() const { return _worker->is_running(); }

    // One tick of the drain timer: drains the channels, takes the snapshot and publishes it.
    void tick();
    // The user's reference for the shifts (Set Reference), or none (Reset Reference); it is in
    // every snapshot from now on and in the run's metadata file.
    void set_reference(std::optional<RunReference> reference);
    // Marks this moment of a measurement with `text`: it is in every snapshot from now on and
    // in the run's metadata file at once. Fails when no measurement is running.
    Status add_marker(const std::string& text);
    // Empties the histories (Clear Plots) and takes the snapshot anew.
    void clear_histories();
    const RunSnapshot& snapshot() const { return _snapshot; }
    // Why the run that has just stopped wrote no row, with all its child sent; nothing when
    // it wrote one.
    std::optional<std::string> no_rows_reason() const;
    const Worker& worker() const { return *_worker; }
    Worker& worker() { return *_worker; }
    // The timer that drives tick, every plot_update_ms while a run goes.
    QTimer& drain_timer() { return *_timer; }

    // Less than this much writing left on the data folder's disk is warned of (default an
    // hour).
    void set_space_warning(double seconds) { _disk.set_warn_seconds(seconds); }
    // Rows that cannot be written are kept this long (default an hour); older ones are lost
    // and marked in the metadata. For the runs started after it.
    void set_kept_unwritten(double seconds) { _kept_unwritten_s = seconds; }

    // The program the Worker starts as its acquisition child; empty: this very executable.
    void set_acquisition_program(std::string program) { _program = std::move(program); }

signals:
    // After every tick.
    void updated(const RunSnapshot& snapshot, const RunStatusView& view);
    // Stop's last step has run.
    void stop_finished();
    // A calibration has ended by itself and its child is gone.
    void calibration_finished();

private:
    void take_snapshot();
    void end_calibration();
    // The metadata file of a measurement: begun at Start, rewritten when the reference
    // changes, completed at Stop. A file that cannot be written is a warning, never the
    // run's end.
    void begin_metadata(const run::Description& run);
    void write_metadata();
    void complete_metadata();
    // Markers (runController_markers.cpp): one more, the instrument's comings and goings as
    // markers, and the relative times of markers made before the run clock started.
    void mark(const std::string& label);
    void follow_link();
    void date_markers();
    // The run's files (runController_files.cpp): rows waiting or lost while writing fails,
    // their gaps as markers, the metadata written again once it can be, and the data folder's
    // free space against the rate of writing.
    void follow_files();
    void mark_gaps(RowFile& file, const char* what, bool stamps);

    std::unique_ptr<Worker> _worker;
    std::string _program;
    double _kept_unwritten_s = RowFile::kKeptSeconds;
    QTimer* _timer; // a child, so the window's tests find it by name
    TimedSteps _steps;
    RunSnapshot _snapshot;
    double _progress = 0;
    int _silent_ticks = 0;
    std::optional<run_metadata::Record> _metadata; // a measurement's, from Start on
    std::string _metadata_path;
    bool _metadata_dirty = false;  // its last writing failed, or a marker waits for it
    std::string _metadata_failure; // why it failed; empty once written
    WarnOnce _metadata_warning{"The run's metadata file is written again", Logger::w};
    DiskWatch _disk;
    QElapsedTimer _clock; // the disk watch's steady time
    DataFolderLock _folder_lock;
    std::string _folder_advice;
};
