#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/constants.h"
#include "base/result.h"
#include "common/instrumentStore.h"
#include "control/csvRowWriter.h"
#include "control/runHistories.h"
#include "control/sweepFitRows.h"
#include "run/channelFrames.h"
#include "run/runDescription.h"
#include "run/runMessages.h"

class AcquisitionLauncher;
class AcquisitionProcess;
class ChannelServer;

// The window's side of one acquisition run: it starts the acquisition child, drains the
// channels when asked and hands each record to the run's histories, to its CSV rows and to its
// per-sweep results, and stops everything on request. It lives in the GUI thread.
class Worker {
public:
    // Where the time comes from; tests replace it.
    using Clock = CsvRowWriter::Clock;

    Worker();
    // The run `run` describes: its choices are all the Worker takes from its caller.
    explicit Worker(run::Description run, Clock clock = Clock::system());
    // A run of `source` at `port` and `speed`, every other choice its default.
    Worker(std::optional<std::string> port, std::optional<std::string> speed,
           SourceType source = SourceType::serial, std::optional<int> sampling_time = {},
           Clock clock = Clock::system());
    ~Worker();

    // Why a run did not begin: the port is not listed now, or another reason in words.
    struct StartFailure {
        bool port_not_listed = false;
        std::string reason; // empty when the port is not listed
    };
    // Begins the run: on success the acquisition child is running.
    Outcome<StartFailure> start();
    // Ends the run and returns when it has ended: begin_stop, the wait it asks for, then
    // finish_stop.
    void stop();
    // The first half of stop, for a caller whose event loop keeps running: drains the
    // channels, tells the child to end and ends it. Returns the milliseconds to wait before
    // finish_stop, which give the operating system time to release the instrument's port;
    // 0 when no child was running.
    int begin_stop();
    static constexpr int kPortReleaseMs = 1000;
    // The second half: once the child is gone, puts the tracking file back, takes what the
    // child sent last, finishes the files and says so.
    void finish_stop();
    bool is_running() const;

    // Empties the histories (sweep curves of `samples` points) and the rows' latest results,
    // as a start and Clear Plots do.
    void reset_buffers(int samples);

    // Takes every record that has arrived, without waiting, in the order the child sent them.
    void consume_all();

    // One record of the run, as the drains hand them over in arrival order.
    void receive(const run::Message& message);
    // The handlers of one element each, read as the record of its channel; the drains call
    // them in arrival order. An element without the record's shape is skipped.
    void _queue_data1(const Element& e);
    void _queue_data2(const Element& e);
    void _queue_data3(const Element& e);
    void _queue_data4(const Element& e);
    void _queue_data5(const Element& e);
    void _queue_data6(const Element& e);
    void _queue_data_F_multi(const Element& e);
    void _queue_data_D_multi(const Element& e);
    void _queue_data_A_multi(const Element& e);
    void _queue_data_fit(const Element& e);

    // What the run's records have brought so far, for the window and the controller.
    const RunHistories& histories() const { return _histories; }
    RunHistories& histories() { return _histories; }
    // The run's measurement CSV: its name, its rows and the run clock they count from.
    const CsvRowWriter& rows() const { return _rows; }
    CsvRowWriter& rows() { return _rows; }
    // The run's per-sweep results file: each analysed sweep's fit as a row beside the CSV.
    const SweepFitRows& sweep_fits() const { return _sweep_fits; }
    RowFile* sweep_fits_file() { return _sweep_fits.file(); }
    // The run has ended: the per-sweep rows still waiting for the run clock are written
    // without a time, and rows kept while writing failed are tried a last time. Stop does it;
    // a replay of a run calls it at its end.
    void finish_files() {
        _rows.finish();
        _sweep_fits.finish();
    }

    double overtone_value() const { return _overtone_value; }
    // The run stamp that names the CSV file; start sets it from the local time.
    void set_csv_filename(std::string stamp) { _rows.set_stamp(std::move(stamp)); }
    void set_overtone_name(std::string name) { _rows.set_overtone_name(std::move(name)); }
    // The folder of the CSV file; Constants::csv_export_path unless set.
    void set_csv_folder(std::string folder) { _rows.set_folder(std::move(folder)); }
    // The span of rows kept in memory while the CSV and per-sweep files cannot be written.
    void set_kept_unwritten(double seconds) {
        _rows.set_kept_seconds(seconds);
        _sweep_fits.set_kept_seconds(seconds);
    }
    // The pairs every multiscan row carries; start sets them from the calibrated peaks.
    void set_crystal_overtones(std::size_t overtones) { _rows.set_crystal_overtones(overtones); }
    SourceType source() const { return _source; }
    const run::Description& description() const { return _run; }
    // The archive's file name (no folder) while the run keeps one: a measurement's raw sweeps
    // go into "<csv name>.h5" beside the CSV, written by the acquisition child.
    std::optional<std::string> archive_name() const;
    // The per-sweep results file's name (no folder), "<csv name>.sweeps.csv", while the run
    // writes one: a measurement whose analysis fits its sweeps.
    std::optional<std::string> sweeps_name() const { return _sweep_fits.file_name(); }
    // The program start launches as the acquisition child; empty: this very executable.
    void set_acquisition_program(std::string program) { _acquisition_program = std::move(program); }

    // Listings usable without a run; nothing for a value that is no source.
    static std::optional<std::vector<std::string>> get_source_ports(int source);
    static std::optional<std::vector<std::string>>
    get_source_speeds(int source, const InstrumentStore& store = InstrumentStore());

private:
    void take(ChannelId channel, const Element& element);

    // Construction inputs; the source is the description's.
    run::Description _run;
    SourceType _source = SourceType::serial;

    // Processes and channels
    std::unique_ptr<ChannelServer> _channels;
    std::unique_ptr<AcquisitionProcess> _acquisition_process;
    std::unique_ptr<AcquisitionLauncher> _launcher;
    bool _after_end_done = false;
    std::string _acquisition_program;
    InstrumentStore _store;

    double _overtone_value = 0; // the tracked overtone's calibrated peak, a single measurement's
    RunHistories _histories;
    CsvRowWriter _rows;
    SweepFitRows _sweep_fits;
};
