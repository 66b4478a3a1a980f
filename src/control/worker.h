#pragma once

#include <array>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/peakPosition.h"
#include "base/constants.h"
#include "base/result.h"
#include "base/ringBuffer.h"
#include "common/instrumentStore.h"
#include "common/logger.h"
#include "common/warnOnce.h"
#include "run/channelFrames.h"
#include "run/runMessages.h"

class AcquisitionLauncher;
class AcquisitionProcess;
class ChannelServer;

// The window's side of one acquisition run: it starts the acquisition child, drains the
// ten channels into its sample buffers when asked, has every temperature result logged to
// the run's CSV file, and stops everything on request. It lives in the GUI thread.
class Worker {
public:
    // Where the time comes from; tests replace it.
    struct Clock {
        std::function<double()> wall_seconds;   // seconds since 1970, with fraction
        std::function<double()> local_epoch_us; // local-epoch microseconds, whole
        // The CSV rows' date and time; none: the local time now.
        std::function<std::tm()> calendar = nullptr;
        static Clock system();
    };
    static constexpr int kOvertones = 5;
    using Five = std::array<double, kOvertones>;

    Worker();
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
    // The second half: once the child is gone, puts the tracking file back and says so.
    void finish_stop();
    bool is_running() const;

    void reset_buffers(int samples);

    // Drains, each without waiting, in the order consume_all uses.
    void consume_queue1();
    void consume_queue2();
    void consume_queue3();
    void consume_queue4();
    void consume_queue5();
    void consume_queue6();
    void consume_queue_F_multi();
    void consume_queue_D_multi();
    void consume_queue_A_multi();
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
    void store_data();

    const std::vector<double>& get_value1_buffer() const { return _data1_buffer; }
    const std::vector<double>& get_value2_buffer() const { return _data2_buffer; }
    std::vector<double> get_d1_buffer() const { return _d1_buffer.get_all(); }
    std::vector<double> get_t1_buffer() const { return _t1_buffer.get_all(); }
    std::vector<double> get_d2_buffer() const { return _d2_buffer.get_all(); }
    std::vector<double> get_d3_buffer() const { return _d3_buffer.get_all(); }
    std::vector<double> get_t3_buffer() const { return _t3_buffer.get_all(); }
    // The latest status of a measurement and of a calibration, and its final result once it
    // arrived.
    const run::MeasurementStatus& measurement_status() const { return _status; }
    const run::CalibrationProgress& calibration_progress() const { return _calibration_progress; }
    const std::optional<run::CalibrationOutcome>& calibration_outcome() const {
        return _calibration_outcome;
    }
    // The temperature controller's latest status; absent once a calibration reports, since a
    // calibration's records do not carry it.
    std::optional<double> get_TEC_status() const { return _TEC_status; }
    std::vector<double> get_F_values_buffer(int idx = 0) const;
    std::vector<double> get_D_values_buffer(int idx = 0) const;
    std::vector<double> get_time_values_buffer(int idx = 0) const;
    // The overtone's latest curve and axis; empty before the first arrived.
    const std::vector<double>& get_A_values_buffer(int idx = 0) const;
    const std::vector<double>& get_F_Sweep_values_buffer(int idx = 0) const;
    // The sweep plot's axis for a single measurement; nothing for the other sources.
    std::optional<std::vector<double>> get_frequency_range() const;
    int get_time_elapsed() const { return _time_elapsed; }
    // For a run summary: analysed sweeps received and CSV rows written since start.
    long results_received() const { return _results_received; }
    long rows_written() const { return _rows_written; }

    // The instrument has gone and the acquisition child waits for it to come back.
    bool instrument_lost() const { return _instrument_lost; }
    // The instrument's comings and goings since the last call, oldest first (true: back).
    std::vector<bool> take_link_changes() { return std::exchange(_link_changes, {}); }
    // The local-epoch microseconds now, on the clock of the result stamps.
    double stamp_now() const { return _clock.local_epoch_us(); }
    // The CSV's Relative_time of a moment given as a local-epoch stamp; nothing until the
    // first temperature has set the origin.
    std::optional<double> relative_time_at(double stamp_us) const;

    const std::string& overtone_name() const { return _overtone_name; }
    double overtone_value() const { return _overtone_value; }
    const std::string& csv_filename() const { return _csv_filename; }
    // The measurement CSV's name without its extension: the run stamp and the overtone
    // ("<stamp>_3th Overtone") or "_multi_"; the file is in Constants::csv_export_path.
    std::string csv_name() const;
    // The run stamp that names the CSV file; start sets it from the local time.
    void set_csv_filename(std::string stamp) { _csv_filename = std::move(stamp); }
    void set_overtone_name(std::string name) { _overtone_name = std::move(name); }
    // The folder of the CSV file; Constants::csv_export_path unless set.
    void set_csv_folder(std::string folder) { _csv_folder = std::move(folder); }
    // The pairs every multiscan row carries; start sets them from the calibrated peaks.
    void set_crystal_overtones(std::size_t overtones) { _crystal_overtones = overtones; }
    SourceType source() const { return _source; }
    // The instrument files of the run; the working directory's unless set before start.
    void set_instrument_store(InstrumentStore store) { _store = std::move(store); }
    // A measurement's raw sweeps go into "<csv name>.h5" beside the CSV, written by the
    // acquisition child; the firmware's version goes into the file's attributes. Off unless set
    // before start.
    void set_archive(bool archive, std::string firmware_version = "") {
        _archive = archive;
        _firmware_version = std::move(firmware_version);
    }
    // The archive's file name (no folder) while the run keeps one.
    std::optional<std::string> archive_name() const;
    // How the child's analysis reads the resonance off each fitted sweep; the grid unless set
    // before start.
    void set_peak_method(analysis::PeakMethod method) { _peak_method = method; }
    // The program start launches as the acquisition child; empty: this very executable.
    void set_acquisition_program(std::string program) { _acquisition_program = std::move(program); }

    // Listings usable without a run; nothing for a value that is no source.
    static std::optional<std::vector<std::string>> get_source_ports(int source);
    static std::optional<std::vector<std::string>>
    get_source_speeds(int source, const InstrumentStore& store = InstrumentStore());

private:
    template <class Handler> void drain(ChannelId channel, Handler handler);
    void take(ChannelId channel, const Element& element);
    void on(const run::SweepMagnitude& m);
    void on(const run::SweepPhase& m);
    void on(const run::StampedValue& m);
    void on(const run::MeasurementStatus& m);
    void on(const run::CalibrationProgress& m);
    void on(const run::CalibrationOutcome& m);
    void on(const run::OvertoneValues& m);
    void on(const run::OvertoneCurves& m);
    void on(const run::LinkState& m);
    void start_run_clock(double value);
    void store_single();
    void store_multi();
    void report_csv(const Status& written);
    std::optional<std::tm> row_time() const;

    // Construction inputs
    std::optional<std::string> _port;
    std::optional<std::string> _speed;
    SourceType _source = SourceType::serial;
    std::optional<int> _sampling_time;
    Clock _clock;

    // Processes and channels
    std::unique_ptr<ChannelServer> _channels;
    std::unique_ptr<AcquisitionProcess> _acquisition_process;
    std::unique_ptr<AcquisitionLauncher> _launcher;
    bool _after_end_done = false;
    std::string _acquisition_program;
    InstrumentStore _store;
    bool _archive = false;
    std::string _firmware_version;
    analysis::PeakMethod _peak_method = analysis::PeakMethod::grid;

    // Sweep
    int _samples = 0;
    std::optional<std::vector<double>> _readFREQ;
    std::string _overtone_name;
    double _overtone_value = 0;
    double _fStep = 0;
    std::vector<double> _data1_buffer;
    std::vector<double> _data2_buffer;

    // Series
    RingBuffer _d1_buffer, _t1_buffer, _d2_buffer, _t2_buffer, _d3_buffer, _t3_buffer;
    double _d1_store = 0, _t1_store = 0, _d2_store = 0, _t2_store = 0, _d3_store = 0, _t3_store = 0;
    std::array<RingBuffer, kOvertones> _F_multi_buffer, _D_multi_buffer, _time_buffer;
    Five _F_store{}, _D_store{}, _time_store{};
    std::array<std::vector<double>, kOvertones> _A_multi_buffer, _F_Sweep_multi_buffer;

    // Status of the latest record
    run::MeasurementStatus _status{false, false, 0, false, 0, 0};
    run::CalibrationProgress _calibration_progress;
    std::optional<run::CalibrationOutcome> _calibration_outcome;
    std::optional<double> _TEC_status = 0;

    // Logging
    std::string _csv_filename;
    std::string _csv_folder = Constants::csv_export_path;
    bool _flag = true;
    double _timestart = 0;
    double time_pre = 0;
    int _time_elapsed = 0;
    int ring_buffer_len = 0;
    std::array<RingBuffer, kOvertones> _F_store_buffer, _D_store_buffer;
    Five _F_store_buffer_averaging{}, _D_store_buffer_averaging{};
    std::size_t _crystal_overtones = kOvertones; // pairs every multiscan row carries
    double _row_fundamental_stamp = 0;           // the fundamental result of the last row
    Five _averaged_stamp{};                      // the results already in the averages
    WarnOnce _csv_warning{"Rows are written to the CSV file again", Logger::e}; // each row tried
    long _results_received = 0;
    long _rows_written = 0;

    // The instrument's presence, as the child reports it.
    bool _instrument_lost = false;
    std::vector<bool> _link_changes;
};
