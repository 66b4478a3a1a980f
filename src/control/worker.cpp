/*
 * Runs one acquisition from the parent's side. A start resets the buffers, opens the channels,
 * checks the instrument and launches a child process that gets the channels' name. From then on
 * each drain takes the child's elements in order, decodes them into messages and passes each to
 * the histories, the CSV rows and the sweep fits. A stop drains, ends the child, waits for the
 * port, then drains again and finishes the files. Nothing is consumed unless the caller asks, so
 * drains have to be called regularly during a run.
 */
#include "control/worker.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <iostream>

#include "acquisition/acquisitionProcess.h"
#include "acquisition/calibrationProcess.h"
#include "acquisition/processFactory.h"
#include "acquisition/serialProcess.h"
#include "base/localClock.h"
#include "channels/acquisitionLauncher.h"
#include "channels/channelServer.h"
#include "common/csvRows.h"
#include "common/fileManager.h"
#include "common/instrumentFiles.h"
#include "common/logger.h"

namespace {

// Quotes each item and puts the comma before all but the first: COM3 and COM4 give ['COM3',
// 'COM4'], and an empty list gives [].
std::string list_text(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? ", '" : "'") + items[i] + "'";
    return out + "]";
}

} // namespace

namespace {

// A measurement whose analysis fits its sweeps has a per-sweep results file.
bool writes_sweep_fits(const run::Description& run) {
    return run.source != SourceType::calibration &&
           run.analysis.resonance_fit != analysis::FitModel::none;
}

} // namespace

Worker::Worker() : _rows(_source), _sweep_fits(_rows, writes_sweep_fits(_run)) {}

// Members are initialised in the order the header declares them, so _run is filled before _source
// and the rest read it, and _rows exists before _sweep_fits takes a reference to it. Reordering
// the declarations would break this.
Worker::Worker(run::Description run, Clock clock)
    : _run(std::move(run)), _source(_run.source), _store(_run.data_folder),
      _rows(_run.source, _run.sampling_time, std::move(clock)),
      _sweep_fits(_rows, writes_sweep_fits(_run)) {}

// An absent port or speed becomes an empty string in the description.
Worker::Worker(std::optional<std::string> port, std::optional<std::string> speed, SourceType source,
               std::optional<int> sampling_time, Clock clock)
    : Worker(run::Description{source, port.value_or(""), speed.value_or(""), sampling_time},
             std::move(clock)) {}

Worker::~Worker() = default;

// Each step returns at the first failure, and the launch comes last, so no child has been started
// when an earlier check fails. Only a port that does not open sets port_not_listed; the other
// failures carry their reason in words.
Outcome<Worker::StartFailure> Worker::start() {
    const auto fail = [](std::string reason) {
        return Outcome<StartFailure>::failure({false, std::move(reason)});
    };
    const bool calibration = _source == SourceType::calibration;
    const int samples =
        calibration ? Constants::calibration_default_samples : Constants::argument_default_samples;
    // Clears what an earlier run left and sizes the sweep curves before any record can arrive.
    reset_buffers(samples);

    // The channels must listen before the launch, since the child is given their name in its
    // configuration.
    _channels = std::make_unique<ChannelServer>();
    if (const Status listening = _channels->listen(); !listening) {
        const std::string why = "the data channels cannot be opened: " + listening.error();
        console("Warning: " + why);
        Logger::e("", why);
        return fail(why);
    }
    _acquisition_process = make_acquisition_process(_source, _store);
    ChannelServer* channels = _channels.get();
    // The exit event holds a plain pointer to the channel server, so the server must outlive every
    // use of the event. Stopping the process object sends the exit through these channels.
    _acquisition_process->set_exit_event(ExitEvent([channels] { channels->send_exit(); }, {}));

    const std::string& port = _run.port;
    const std::string& speed = _run.speed;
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

    // Without readable peaks, or with an empty list, the rows keep the overtone setting they had;
    // more peaks than kOvertones are cut to that number.
    if (_source == SourceType::multiscan) {
        // The crystal's overtones are the calibrated peaks; rows end after their pairs.
        if (const auto peaks = _store.load_peaks(); peaks && !peaks->empty())
            _rows.set_crystal_overtones(
                std::min<std::size_t>(peaks->size(), std::size_t(CsvRowWriter::kOvertones)));
    }
    if (_source == SourceType::serial) {
        // The cast relies on the factory having made a SerialProcess for this same source. The
        // plan gives the overtone's name for the rows, its peak and the frequency axis of the
        // sweep curves.
        const auto plan =
            static_cast<SerialProcess&>(*_acquisition_process).get_frequencies(samples);
        _rows.set_overtone_name(plan->name);
        _overtone_value = plan->peak;
        _histories.set_sweep_axis(plan->grid);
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
    _rows.set_stamp(csv_rows::run_stamp(local_clock::now().calendar));
    AcquisitionConfig config;
    config.run = _run;
    config.channel_server = _channels->name();
    // The archive lies beside the CSV under the same name. Its path is made absolute so that it
    // does not depend on the folder the child works in.
    if (archive_name()) {
        const std::string path = FileManager::create_full_path(_rows.name(), "h5", _rows.folder());
        config.archive_path =
            QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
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

// Blocks the calling thread for the wait. A caller with an event loop to serve should use the two
// halves and let a timer cover the pause.
void Worker::stop() {
    if (const int wait_ms = begin_stop())
        QThread::msleep(wait_ms);
    finish_stop();
}

int Worker::begin_stop() {
    consume_all();
    // This also covers a start that failed early: with no launcher the function returns before it
    // touches the process object, which may not exist yet.
    if (!_launcher || !_launcher->is_alive())
        return 0;
    // The request to end goes out before the kill; begin_stop does not wait for an answer, and
    // finish_stop makes sure the child is gone.
    _acquisition_process->stop();
    _launcher->kill();
    return kPortReleaseMs;
}

// Can be called when no child was ever launched: the first block is skipped, and the files are
// still finished.
void Worker::finish_stop() {
    // The flag lets the clean-up after the child happen once. If the wait of 5000 ms runs out, it
    // stays false, so another call tries again.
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
    // What the child sent just before it ended is still in the channel and belongs to the run
    // (a loss of the instrument told a moment before Stop, the last results); then the files
    // are finished.
    consume_all();
    // Has to follow the last drain, because finishing writes out the fits still held, and a fit
    // drained later would miss that.
    finish_files();
    console("Running processes stopped...");
    console("Processes finished");
    Logger::i("", "Running processes stopped...");
    Logger::i("", "Processes finished");
}

bool Worker::is_running() const {
    return _launcher && _launcher->is_alive();
}

// The rows are cleared along with the histories, so a new row cannot take up results from before
// the reset.
void Worker::reset_buffers(int samples) {
    _histories.reset(samples);
    _rows.clear();
}

void Worker::consume_all() {
    // Before a start there are no channels, and the call does nothing.
    if (!_channels)
        return;
    _channels->pump();
    // In the order the child sent them, across channels: a row that a temperature completes
    // holds every result the child sent before it, however many sweeps one drain brings.
    ChannelId channel{};
    Element e;
    while (_channels->take_oldest(channel, e))
        take(channel, e);
}

// This handler and the ones below differ only in the channel they name; they follow the same path
// as a drained element.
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
void Worker::_queue_data_fit(const Element& e) {
    take(ChannelId::queue_fit, e);
}

// The kind of run is passed along because decoding depends on it as well as on the channel. An
// element that cannot be decoded is dropped here, before any of the receivers sees it.
void Worker::take(ChannelId channel, const Element& element) {
    const auto kind =
        _source == SourceType::calibration ? run::RunKind::calibration : run::RunKind::measurement;
    if (const auto message = run::decode(channel, element, kind))
        receive(*message);
}

// The CSV rows must come before the sweep fits, which ask the rows for the run clock: a message
// that sets its origin then releases the held fits at once.
void Worker::receive(const run::Message& message) {
    _histories.receive(message);
    _rows.receive(message);
    _sweep_fits.receive(message);
}

// Follows the CSV's name at the time of the call, so ask again after the run stamp changes.
std::optional<std::string> Worker::archive_name() const {
    if (!_run.archive || _source == SourceType::calibration)
        return std::nullopt;
    return _rows.name() + ".h5";
}

std::optional<std::vector<std::string>> Worker::get_source_ports(int source) {
    // The accepted range is 0 to 2. The source only gates the call; the list of ports is the same
    // for each of them.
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
    // Both kinds of measurement take their speeds from the given store, while a calibration has
    // its own list and ignores the store.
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
