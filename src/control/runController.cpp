/*
 * Carries one acquisition run from start to stop in the event loop. start locks the data folder,
 * builds a Worker and hands it to adopt, which clears what the last run left and starts the timer;
 * each tick then drains the Worker, refreshes _snapshot and emits it with its meaning. A run ends
 * through stop, a calibration also by itself through end_calibration, and both call begin_stop and
 * then finish_stop on the Worker before the folder lock is released. _metadata holds a value only
 * while a measurement is being recorded; write_metadata and complete_metadata do nothing without
 * one.
 */
#include "control/runController.h"

#include <memory>
#include <utility>

#include "acquisition/describeRun.h"
#include "base/console.h"
#include "base/switcher.h"
#include "common/fileManager.h"
#include "common/logger.h"
#include "control/temperatureLink.h"

// The Worker made here has no run; it keeps _worker from being null, which the accessors and
// take_snapshot rely on.
RunController::RunController(QObject* parent)
    : QObject(parent), _worker(std::make_unique<Worker>()), _timer(new QTimer(this)) {
    _timer->setObjectName(QStringLiteral("_timer_plot"));
    _timer->setInterval(Constants::plot_update_ms);
    // Wired once: every timeout runs one tick, however many runs follow.
    connect(_timer, &QTimer::timeout, this, &RunController::tick);
}

RunController::~RunController() = default;

Outcome<Worker::StartFailure> RunController::start(const run::Description& choices) {
    run::Description run = choices;
    // The folder is locked before the instrument's files in it are read. A refusal returns here
    // and leaves the present Worker in place.
    if (const Status held = reserve_data_folder(run.data_folder); !held)
        return Outcome<Worker::StartFailure>::failure({false, held.error()});
    // A store without calibrated peaks leaves the crystal unknown; the Worker's start says why
    // a measurement cannot begin.
    describe_run(run, InstrumentStore(run.data_folder));
    auto worker = std::make_unique<Worker>(run);
    worker->set_acquisition_program(_program);
    worker->set_kept_unwritten(_kept_unwritten_s);
    const auto started = worker->start();
    // A failed start leaves a Worker without a run, as the window has always kept one.
    if (!started) {
        _worker = std::move(worker);
        _folder_lock.release();
        return started;
    }
    // adopt has to come first: begin_metadata takes its file names from _worker and its events
    // from the markers adopt has cleared, so the other order would record the last run's.
    adopt(std::move(worker));
    begin_metadata(run);
    return started;
}

void RunController::begin_metadata(const run::Description& run) {
    _metadata.reset();
    if (run.source == SourceType::calibration)
        return;
    run_metadata::Record r;
    r.run = run;
    r.start_time = run_metadata::now_iso8601();
    const std::string name = _worker->rows().name();
    r.data_file = name + "." + Constants::csv_extension;
    r.archive_file = _worker->archive_name().value_or("");
    r.sweeps_file = _worker->sweeps_name().value_or("");
    _metadata = std::move(r);
    _metadata_path = FileManager::create_full_path(name, "json", Constants::csv_export_path);
    write_metadata();
}

void RunController::complete_metadata() {
    if (!_metadata)
        return;
    follow_link();  // what the last drain brought
    follow_files(); // and the rows the run's end could not write
    _metadata->stop_time = run_metadata::now_iso8601();
    _metadata->results_received = _worker->rows().results_received();
    _metadata->rows_written = _worker->rows().rows_written();
    write_metadata();
    _metadata.reset();
}

void RunController::write_metadata() {
    if (!_metadata)
        return;
    _metadata->events.clear();
    for (const RunMarker& m : _snapshot.markers)
        _metadata->events.push_back({m.time_s, m.clock_time, m.label});
    // A file that cannot be written now is tried again on the next ticks; the old one stays
    // whole meanwhile.
    const Status written = run_metadata::write(_metadata_path, *_metadata);
    _metadata_dirty = !written;
    _metadata_failure = written.error();
    _metadata_warning.report(written, "; it is written again as soon as it can be");
}

void RunController::adopt(std::unique_ptr<Worker> worker) {
    _worker = std::move(worker);
    _progress = 0;
    _silent_ticks = 0;
    _snapshot.reference.reset();
    _snapshot.markers.clear();
    _snapshot.resumes = 0;
    _snapshot.sweep_fits.clear();
    _snapshot.write_failure.clear();
    _snapshot.rows_waiting = _snapshot.rows_lost = 0;
    _snapshot.write_recoveries = 0;
    _snapshot.low_space.clear();
    // A fresh DiskWatch forgets the last run's file sizes and the time of its last look, which
    // belong to a clock that restarts below; the user's limit is carried over.
    const double warn_seconds = _disk.warn_seconds();
    _disk = DiskWatch();
    _disk.set_warn_seconds(warn_seconds);
    _clock.start();
    take_snapshot();
    _timer->start();
}

void RunController::tick() {
    _worker->consume_all();
    follow_link();
    date_markers();
    const bool calibration = _worker->source() == SourceType::calibration;
    if (calibration) {
        // Were there 10 sections, section 3 would give 30 percent. Once the section reaches
        // calib_sections, the progress keeps its last value.
        const int section = _worker->histories().calibration_progress().section;
        if (section < Constants::calib_sections)
            _progress = double(section) / Constants::calib_sections * 100;
        // Counts the ticks in a row in which the child is gone and no outcome has come;
        // describe_status gets the count through the snapshot.
        _silent_ticks = _worker->histories().calibration_outcome() || _worker->is_running()
                            ? 0
                            : _silent_ticks + 1;
    } else {
        const int counter = _worker->histories().measurement_status().counter;
        if (counter <= Constants::environment)
            _progress = counter * 100.0 / Constants::environment;
    }
    // Each tick replaces the fits of the one before, so a listener to `updated` has to take them
    // when they come.
    _snapshot.sweep_fits = _worker->histories().take_fits();
    take_snapshot();
    if (!calibration)
        follow_files();
    const RunStatusView view = describe_status(_snapshot);
    emit updated(_snapshot, view);
    // Comes after the emit, so listeners have had the snapshot that shows the calibration's end
    // before calibration_finished reaches them.
    if (calibration && view.calibration_ends)
        end_calibration();
}

// A calibration ends by itself: its child, still closing its port, is given its second in the
// event loop, as on Stop.
void RunController::end_calibration() {
    // Without this a further tick could come during the wait and begin the ending again.
    _timer->stop();
    const int wait_ms = _worker->begin_stop();
    if (wait_ms == 0) {
        _worker->finish_stop();
        _folder_lock.release();
        emit calibration_finished();
        return;
    }
    // Each step returns the milliseconds to wait before the next, so finish_stop runs wait_ms
    // after begin_stop.
    _steps.run({[wait_ms] { return wait_ms; },
                [this] {
                    _worker->finish_stop();
                    _folder_lock.release();
                    return 0;
                }},
               [this] { emit calibration_finished(); });
}

void RunController::stop(StopSteps steps) {
    if (_steps.running())
        return;
    _steps.run({
                   [this] {
                       _timer->stop();
                       return _worker->begin_stop();
                   },
                   [this] {
                       // finish_stop goes first so that the counts complete_metadata writes are
                       // the final ones.
                       _worker->finish_stop();
                       complete_metadata();
                       // The instrument's port is free again only once the child has gone.
                       return kPortFreeMs;
                   },
                   [control_off = steps.control_off] {
                       // The functions are copied into the steps because these run on after stop
                       // has returned. An empty control_off is skipped, but its pause is kept.
                       if (control_off)
                           control_off();
                       return kControlOffMs;
                   },
                   [defaults = steps.defaults] {
                       if (defaults)
                           defaults();
                       return 0;
                   },
               },
               [this] {
                   // The default temperature settings are the run's last writing in the folder.
                   _folder_lock.release();
                   emit stop_finished();
               });
}

void RunController::set_reference(std::optional<RunReference> reference) {
    // The next tick publishes it. adopt clears it, so a reference set before a run starts does not
    // carry over into that run.
    _snapshot.reference = std::move(reference);
    if (!_metadata)
        return;
    _metadata->reference = _snapshot.reference;
    _metadata->reference_set_at = _snapshot.reference ? run_metadata::now_iso8601() : "";
    write_metadata();
}

void RunController::clear_histories() {
    _worker->reset_buffers(Constants::argument_default_samples);
    take_snapshot();
}

void RunController::take_snapshot() {
    const Worker& w = *_worker;
    const RunHistories& h = w.histories();
    const CsvRowWriter& rows = w.rows();
    // The reference, the markers, the fits and the state of the files are left alone here, as
    // other functions keep them; clear_histories can therefore call this without losing them.
    RunSnapshot& s = _snapshot;
    s.source = w.source();
    s.child_running = w.is_running();
    s.time_elapsed = rows.get_time_elapsed();
    s.overtone_name = rows.overtone_name();
    s.overtone_value = w.overtone_value();
    s.sweep.axis = h.get_frequency_range().value_or(std::vector<double>{});
    s.sweep.values = h.get_value1_buffer();
    s.sweep_phase = h.get_value2_buffer();
    s.single = {h.get_t1_buffer(), h.get_d1_buffer(), h.get_d2_buffer()};
    for (std::size_t i = 0; i < run::kOvertoneSlots; ++i) {
        const int k = int(i);
        s.overtones[i] = {h.get_time_values_buffer(k), h.get_F_values_buffer(k),
                          h.get_D_values_buffer(k)};
        s.overtone_sweeps[i] = {h.get_F_Sweep_values_buffer(k), h.get_A_values_buffer(k)};
    }
    s.temperature_time = h.get_t3_buffer();
    s.temperature = h.get_d3_buffer();
    s.status = h.measurement_status();
    s.controller_status = h.get_TEC_status();
    s.calibration = h.calibration_progress();
    s.calibration_outcome = h.calibration_outcome();
    s.calibration_silent_ticks = _silent_ticks;
    s.progress = _progress;
    s.results_received = rows.results_received();
    s.rows_written = rows.rows_written();
    s.sweeps = h.sweeps_reported();
    s.sweeps_failed = h.sweeps_failed();
    s.reconnecting = h.instrument_lost();
}

std::optional<std::string> RunController::no_rows_reason() const {
    // The snapshot dates from the last tick, before Stop's final drain, so the counts are read
    // afresh from the Worker.
    RunSnapshot counts = _snapshot;
    counts.source = _worker->source();
    counts.results_received = _worker->rows().results_received();
    counts.rows_written = _worker->rows().rows_written();
    counts.sweeps = _worker->histories().sweeps_reported();
    counts.sweeps_failed = _worker->histories().sweeps_failed();
    // The leading :: picks the free function; without it the name would mean this member.
    return ::no_rows_reason(counts);
}

RunController::StopSteps RunController::idle_state_steps(const std::string& port) {
    // The steps run after the child has gone, so the link is always idle here.
    auto link = std::make_shared<TemperatureLink>([] { return false; });
    link->set_port(port);
    // Both steps share the link, which lives until the last copy of them is gone.
    return {[link] { link->switch_off_after_run(); }, [link] { link->write_defaults(); }};
}
