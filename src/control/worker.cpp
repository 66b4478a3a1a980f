#include "control/worker.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <numeric>

#include "acquisition/acquisitionProcess.h"
#include "acquisition/calibrationProcess.h"
#include "acquisition/processFactory.h"
#include "acquisition/serialProcess.h"
#include "base/localClock.h"
#include "channels/acquisitionLauncher.h"
#include "channels/channelServer.h"
#include "common/csvRows.h"
#include "common/fileManager.h"
#include "common/fileStorage.h"
#include "common/instrumentFiles.h"
#include "common/logger.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::string list_text(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? ", '" : "'") + items[i] + "'";
    return out + "]";
}

double mean_of(const RingBuffer& buffer) {
    const auto all = buffer.get_all();
    if (all.empty())
        return NaN;
    return std::accumulate(all.begin(), all.end(), 0.0) / double(all.size());
}

} // namespace

Worker::Clock Worker::Clock::system() {
    // The same local-epoch clock as the acquisition child's result stamps, so the run clock
    // and the stamps it is compared with agree, daylight saving time included.
    return {local_clock::wall_seconds, [] { return double(local_clock::epoch_microseconds()); },
            [] { return local_clock::now().calendar; }};
}

Worker::Worker() : _clock(Clock::system()) {}

Worker::Worker(std::optional<std::string> port, std::optional<std::string> speed, SourceType source,
               std::optional<int> sampling_time, Clock clock)
    : _port(std::move(port)), _speed(std::move(speed)), _source(source),
      _sampling_time(sampling_time), _clock(std::move(clock)) {}

Worker::~Worker() = default;

Outcome<Worker::StartFailure> Worker::start() {
    const auto fail = [](std::string reason) {
        return Outcome<StartFailure>::failure({false, std::move(reason)});
    };
    const bool calibration = _source == SourceType::calibration;
    _samples =
        calibration ? Constants::calibration_default_samples : Constants::argument_default_samples;
    if (calibration)
        _readFREQ = Constants::calibration_readFREQ;
    reset_buffers(_samples);

    _channels = std::make_unique<ChannelServer>();
    if (const Status listening = _channels->listen(); !listening) {
        const std::string why = "the data channels cannot be opened: " + listening.error();
        console("Warning: " + why);
        Logger::e("", why);
        return fail(why);
    }
    _acquisition_process = make_acquisition_process(_source, _store);
    ChannelServer* channels = _channels.get();
    _acquisition_process->set_exit_event(ExitEvent([channels] { channels->send_exit(); }, {}));

    const std::string port = _port.value_or("");
    const std::string speed = _speed.value_or("");
    if (!_acquisition_process->open(port, speed)) {
        console("Warning: port is not available");
        Logger::i("", "Warning: Port is not available");
        return Outcome<StartFailure>::failure({true, {}});
    }
    if (const auto why = _acquisition_process->readiness()) {
        console("Warning: " + *why);
        Logger::w("", *why);
        return fail(*why);
    }

    if (_source == SourceType::multiscan) {
        // The crystal's overtones are the calibrated peaks; rows end after their pairs.
        if (const auto peaks = _store.load_peaks(); peaks && !peaks->empty())
            _crystal_overtones = std::min<std::size_t>(peaks->size(), kOvertones);
    }
    if (_source == SourceType::serial) {
        const auto plan =
            static_cast<SerialProcess&>(*_acquisition_process).get_frequencies(_samples);
        _overtone_name = plan->name;
        _overtone_value = plan->peak;
        _fStep = plan->step;
        _readFREQ = plan->grid;
    }
    if (calibration) {
        std::cout << std::endl;
        console("MAIN CALIBRATION INFORMATION");
        console("Calibration frequency start:  " +
                std::to_string(Constants::calibration_frequency_start) + "Hz");
        console("Calibration frequency stop:  " +
                std::to_string(Constants::calibration_frequency_stop) + "Hz");
        console("Frequency range: " +
                std::to_string(Constants::calibration_frequency_stop -
                               Constants::calibration_frequency_start) +
                "Hz");
        console("Number of samples: " + std::to_string(Constants::calibration_default_samples - 1));
        console("Sample rate: " + std::to_string(Constants::calibration_fStep) + "Hz");
    }

    // The stamp names the archive the child creates, so it is taken before the launch.
    _csv_filename = csv_rows::run_stamp(local_clock::now().calendar);
    AcquisitionConfig config;
    config.source = _source;
    config.port = port;
    config.speed = speed;
    config.channel_server = _channels->name();
    config.data_folder = _store.folder();
    config.peak_method = _peak_method;
    if (archive_name()) {
        const std::string path = FileManager::create_full_path(csv_name(), "h5", _csv_folder);
        config.archive_path =
            QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
        config.sampling_time = _sampling_time;
        config.firmware_version = _firmware_version;
    }
    _launcher = std::make_unique<AcquisitionLauncher>(QString::fromStdString(_acquisition_program));
    if (const Status launched = _launcher->start(config); !launched) {
        const std::string why = "the acquisition process cannot be started: " + launched.error();
        console("Warning: " + why);
        Logger::e("", why);
        return fail(why);
    }
    return Outcome<StartFailure>::success();
}

void Worker::stop() {
    if (const int wait_ms = begin_stop())
        QThread::msleep(wait_ms);
    finish_stop();
}

int Worker::begin_stop() {
    consume_all();
    if (!_launcher || !_launcher->is_alive())
        return 0;
    _acquisition_process->stop();
    _launcher->kill();
    return kPortReleaseMs;
}

void Worker::finish_stop() {
    if (_launcher && !_after_end_done) {
        // Killed a second ago, the child is gone by now; the wait only makes sure of it.
        if (!_launcher->wait(5000)) {
            console("Warning: the acquisition process did not end");
            Logger::w("", "The acquisition process did not end");
        } else {
            _after_end_done = true;
            _acquisition_process->after_end();
        }
    }
    console("Running processes stopped...");
    console("Processes finished");
    Logger::i("", "Running processes stopped...");
    Logger::i("", "Processes finished");
}

bool Worker::is_running() const {
    return _launcher && _launcher->is_alive();
}

void Worker::reset_buffers(int samples) {
    _data1_buffer.assign(std::size_t(samples), 0.0);
    _data2_buffer.assign(std::size_t(samples), 0.0);
    _d1_store = _d2_store = _d3_store = _t1_store = _t2_store = _t3_store = 0;
    _status.left_cutoff_missing = _status.right_cutoff_missing = _status.read_error = false;
    const std::size_t n = Constants::ring_buffer_samples;
    for (RingBuffer* b :
         {&_d1_buffer, &_d2_buffer, &_d3_buffer, &_t1_buffer, &_t2_buffer, &_t3_buffer})
        *b = RingBuffer(n);
    for (int i = 0; i < kOvertones; ++i) {
        _F_multi_buffer[i] = RingBuffer(n);
        _D_multi_buffer[i] = RingBuffer(n);
        _time_buffer[i] = RingBuffer(n);
        _A_multi_buffer[i].clear();
        _F_Sweep_multi_buffer[i].clear();
    }
    _F_store.fill(0);
    _D_store.fill(0);
    _time_store.fill(0);
    ring_buffer_len = _sampling_time ? *_sampling_time / Constants::SAMPLING_TIME_DEFAULT : 0;
    if (ring_buffer_len < 0)
        ring_buffer_len = 0;
    _F_store_buffer_averaging.fill(0);
    _D_store_buffer_averaging.fill(0);
    for (int i = 0; i < kOvertones; ++i) {
        _F_store_buffer[i] = RingBuffer(std::size_t(ring_buffer_len));
        _D_store_buffer[i] = RingBuffer(std::size_t(ring_buffer_len));
    }
}

template <class Handler> void Worker::drain(ChannelId channel, Handler handler) {
    if (!_channels)
        return;
    _channels->pump();
    Element e;
    while (_channels->take(channel, e))
        (this->*handler)(e);
}

void Worker::consume_queue1() {
    drain(ChannelId::queue1, &Worker::_queue_data1);
}
void Worker::consume_queue2() {
    drain(ChannelId::queue2, &Worker::_queue_data2);
}
void Worker::consume_queue3() {
    drain(ChannelId::queue3, &Worker::_queue_data3);
}
void Worker::consume_queue4() {
    drain(ChannelId::queue4, &Worker::_queue_data4);
}
void Worker::consume_queue5() {
    drain(ChannelId::queue5, &Worker::_queue_data5);
}
void Worker::consume_queue6() {
    drain(ChannelId::queue6, &Worker::_queue_data6);
}
void Worker::consume_queue_F_multi() {
    drain(ChannelId::queue_F_multi, &Worker::_queue_data_F_multi);
}
void Worker::consume_queue_D_multi() {
    drain(ChannelId::queue_D_multi, &Worker::_queue_data_D_multi);
}
void Worker::consume_queue_A_multi() {
    drain(ChannelId::queue_A_multi, &Worker::_queue_data_A_multi);
}

void Worker::consume_all() {
    consume_queue1();
    consume_queue2();
    consume_queue3();
    consume_queue4();
    consume_queue5();
    consume_queue6();
    consume_queue_F_multi();
    consume_queue_D_multi();
    consume_queue_A_multi();
}

void Worker::_queue_data1(const Element& e) {
    take(ChannelId::queue1, e);
}
void Worker::_queue_data2(const Element& e) {
    take(ChannelId::queue2, e);
}
void Worker::_queue_data3(const Element& e) {
    take(ChannelId::queue3, e);
}
void Worker::_queue_data4(const Element& e) {
    take(ChannelId::queue4, e);
}
void Worker::_queue_data5(const Element& e) {
    take(ChannelId::queue5, e);
}
void Worker::_queue_data6(const Element& e) {
    take(ChannelId::queue6, e);
}
void Worker::_queue_data_F_multi(const Element& e) {
    take(ChannelId::queue_F_multi, e);
}
void Worker::_queue_data_D_multi(const Element& e) {
    take(ChannelId::queue_D_multi, e);
}
void Worker::_queue_data_A_multi(const Element& e) {
    take(ChannelId::queue_A_multi, e);
}

void Worker::take(ChannelId channel, const Element& element) {
    const auto kind =
        _source == SourceType::calibration ? run::RunKind::calibration : run::RunKind::measurement;
    if (const auto message = run::decode(channel, element, kind))
        receive(*message);
}

void Worker::receive(const run::Message& message) {
    std::visit([this](const auto& m) { on(m); }, message);
}

void Worker::on(const run::SweepMagnitude& m) {
    _data1_buffer = m.values;
}
void Worker::on(const run::SweepPhase& m) {
    _data2_buffer = m.values;
}

void Worker::on(const run::StampedValue& m) {
    switch (m.quantity) {
    case run::Quantity::frequency:
        _t1_store = m.stamp;
        _d1_store = m.value;
        _t1_buffer.append(_t1_store);
        _d1_buffer.append(_d1_store);
        break;
    case run::Quantity::dissipation:
        _t2_store = m.stamp;
        _d2_store = m.value;
        _t2_buffer.append(_t2_store);
        _d2_buffer.append(_d2_store);
        break;
    case run::Quantity::temperature:
        _t3_store = m.stamp;
        _d3_store = m.value;
        _t3_buffer.append(_t3_store);
        _d3_buffer.append(_d3_store);
        ++_results_received;
        start_run_clock(_d3_store);
        store_data();
        break;
    }
}

void Worker::start_run_clock(double value) {
    if (!_flag || std::isnan(value))
        return;
    if (_source == SourceType::serial) {
        _timestart = _clock.wall_seconds();
    } else if (_source == SourceType::multiscan) {
        _timestart = std::trunc(_clock.local_epoch_us());
        time_pre = _timestart;
    }
    _flag = false;
}

void Worker::on(const run::MeasurementStatus& m) {
    _status = m;
    _TEC_status = m.controller_status;
}

void Worker::on(const run::CalibrationProgress& m) {
    _calibration_progress = m;
    _TEC_status.reset();
}

void Worker::on(const run::CalibrationOutcome& m) {
    _calibration_outcome = m;
}

void Worker::on(const run::OvertoneValues& m) {
    const bool frequency = m.quantity == run::Quantity::frequency;
    for (std::size_t i = 0; i < kOvertones; ++i) {
        if (frequency) {
            _F_store[i] = m.values[i];
            _time_store[i] = m.stamps[i];
            _F_multi_buffer[i].append(_F_store[i]);
            _time_buffer[i].append(_time_store[i]);
        } else {
            _D_store[i] = m.values[i];
            _D_multi_buffer[i].append(_D_store[i]);
        }
    }
}

void Worker::on(const run::OvertoneCurves& m) {
    if (m.phase)
        return; // the window draws the amplitude sweeps only
    for (std::size_t i = 0; i < kOvertones; ++i) {
        _F_Sweep_multi_buffer[i] = m.axes[i];
        _A_multi_buffer[i] = m.curves[i];
    }
}

void Worker::on(const run::LinkState& m) {
    if (_instrument_lost != !m.connected)
        _link_changes.push_back(m.connected);
    _instrument_lost = !m.connected;
    // No row's average spans the gap: the interval's results start afresh after it.
    if (_instrument_lost)
        for (int i = 0; i < kOvertones; ++i) {
            _F_store_buffer[i] = RingBuffer(std::size_t(ring_buffer_len));
            _D_store_buffer[i] = RingBuffer(std::size_t(ring_buffer_len));
        }
}

std::optional<double> Worker::relative_time_at(double stamp_us) const {
    if (_flag)
        return std::nullopt;
    const double now_us = _clock.local_epoch_us();
    // The origin is a wall-clock second for a single measurement and a local-epoch stamp for
    // a multiscan, as the rows' Relative_time has it.
    const double now_s = _source == SourceType::serial ? _clock.wall_seconds() - _timestart
                                                       : (std::trunc(now_us) - _timestart) / 1e6;
    return now_s - (now_us - stamp_us) / 1e6;
}

void Worker::store_data() {
    if (_source == SourceType::serial)
        store_single();
    else if (_source == SourceType::multiscan)
        store_multi();
}

std::optional<std::string> Worker::archive_name() const {
    if (!_archive || _source == SourceType::calibration)
        return std::nullopt;
    return csv_name() + ".h5";
}

std::string Worker::csv_name() const {
    return _source == SourceType::multiscan ? _csv_filename + "_multi_"
                                            : _csv_filename + "_" + _overtone_name;
}

void Worker::store_single() {
    const std::string name = csv_name();
    // Until the first temperature that is a number starts the clock there is no origin.
    const double relative = _flag ? NaN : _clock.wall_seconds() - _timestart;
    report_csv(FileStorage::CSVsave(name, _csv_folder, relative, _d3_store, _d1_store, _d2_store,
                                    row_time()));
}

void Worker::store_multi() {
    const std::string name = csv_name();
    if (_flag || !(_time_store[0] > _timestart))
        return;
    const double now = std::trunc(_clock.local_epoch_us());
    _time_elapsed = int(std::trunc((now - time_pre) / 1e6));
    const int interval = _sampling_time.value_or(-1);
    if (interval == -1) {
        // One row per fundamental result: a temperature that arrives before the next one
        // would repeat the row with nothing new but its time.
        if (_time_store[0] > _row_fundamental_stamp) {
            report_csv(FileStorage::CSVsave_Multi(name, _csv_folder, (now - _timestart) / 1e6,
                                                  _d3_store, _F_store, _D_store, _crystal_overtones,
                                                  row_time()));
            _row_fundamental_stamp = _time_store[0];
            time_pre = now;
        }
        return;
    }
    // Each result of an overtone counts once in its average, and a 0 (no result yet) never.
    if (const auto o = _status.overtone; o && *o >= 0 && *o < kOvertones) {
        const std::size_t i = std::size_t(*o);
        if (_time_store[i] > _averaged_stamp[i] && _F_store[i] != 0.0) {
            _F_store_buffer[i].append(_F_store[i]);
            _D_store_buffer[i].append(_D_store[i]);
            _averaged_stamp[i] = _time_store[i];
        }
    }
    for (int i = 0; i < kOvertones; ++i) {
        _F_store_buffer_averaging[i] = mean_of(_F_store_buffer[i]);
        _D_store_buffer_averaging[i] = mean_of(_D_store_buffer[i]);
    }
    if ((now - time_pre) / 1e6 > interval) {
        report_csv(FileStorage::CSVsave_Multi(
            name, _csv_folder, std::trunc((now - _timestart) / 1e6), _d3_store,
            _F_store_buffer_averaging, _D_store_buffer_averaging, _crystal_overtones, row_time()));
        time_pre = now;
    }
}

std::optional<std::tm> Worker::row_time() const {
    if (!_clock.calendar)
        return std::nullopt;
    return _clock.calendar();
}

void Worker::report_csv(const Status& written) {
    if (written)
        ++_rows_written;
    _csv_warning.report(written, "; the measurement goes on and the next row is tried again");
}

std::vector<double> Worker::get_F_values_buffer(int idx) const {
    return _F_multi_buffer.at(std::size_t(idx)).get_all();
}
std::vector<double> Worker::get_D_values_buffer(int idx) const {
    return _D_multi_buffer.at(std::size_t(idx)).get_all();
}
std::vector<double> Worker::get_time_values_buffer(int idx) const {
    return _time_buffer.at(std::size_t(idx)).get_all();
}
const std::vector<double>& Worker::get_A_values_buffer(int idx) const {
    return _A_multi_buffer.at(std::size_t(idx));
}
const std::vector<double>& Worker::get_F_Sweep_values_buffer(int idx) const {
    return _F_Sweep_multi_buffer.at(std::size_t(idx));
}

std::optional<std::vector<double>> Worker::get_frequency_range() const {
    if (_source != SourceType::serial)
        return std::nullopt;
    return _readFREQ;
}

std::optional<std::vector<std::string>> Worker::get_source_ports(int source) {
    if (source < 0 || source > 2) {
        console("Warning: unknown source selected");
        Logger::w("", "Unknown source selected");
        return std::nullopt;
    }
    const auto ports = AcquisitionProcess::get_ports();
    console("Port connected: " + list_text(ports));
    return ports;
}

std::optional<std::vector<std::string>> Worker::get_source_speeds(int source,
                                                                  const InstrumentStore& store) {
    switch (source) {
    case int(SourceType::calibration):
        return CalibrationProcess::get_speeds();
    case int(SourceType::serial):
    case int(SourceType::multiscan):
        return measurement_speeds(store);
    default:
        console("Unknown source selected");
        Logger::w("", "Unknown source selected");
        return std::nullopt;
    }
}
