/*
 * Drives an acquisition from end to end for the tests, with a simulator as the instrument, a child
 * process that acquires and a channel server here that receives its elements. The constructor
 * prepares the simulator, the working folder and the environment. A call to start then makes the
 * server, process object and child that the waits, stop and take_all dereference, so it has to
 * come first. The waits pump the server before they test a condition, so the condition sees what
 * has arrived.
 */
#include "acquisitionRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <fstream>
#include <sstream>

#include "acquisition/processFactory.h"
#include "common/fileManager.h"
#include "common/instrumentFiles.h"

AcquisitionRun::AcquisitionRun(const std::vector<std::string>& sim_args) {
    sim_started = sim.start(sim_args, sim_harness::with_link());
    previous_dir = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(sim.work_dir()));
    qputenv("VELMORA_PORT_GLOB", QByteArray::fromStdString(sim.link_glob()));
    FileManager::create_dir("Velmora/sweep_data");
    // The window writes the default temperature settings when it starts.
    instrument_files::write_config(TemperatureSettings{}, Constants::manual_frequencies_path);
}

AcquisitionRun::~AcquisitionRun() {
    if (child)
        child->terminate();
    QDir::setCurrent(previous_dir);
}

bool AcquisitionRun::start(SourceType source, const std::string& speed,
                           const std::string& data_folder) {
    // A child left from an earlier run ends before the server it was given is replaced.
    if (child)
        child->terminate();
    server = std::make_unique<ChannelServer>();
    if (!server->listen())
        return false;
    process = make_acquisition_process(source, InstrumentStore(data_folder));
    process->set_exit_event(ExitEvent([this] { server->send_exit(); }, {}));
    if (!process->open(sim.link_path(), speed))
        return false;
    AcquisitionConfig config;
    config.run.source = source;
    config.run.port = sim.link_path();
    config.run.speed = speed;
    config.run.data_folder = data_folder;
    config.channel_server = server->name();
    child = std::make_unique<AcquisitionLauncher>(QString(VELMORA_BIN_DIR) + "/velmora");
    return child->start(config).ok();
}

// The condition is tested before the clock, so it gets one look even when ms is 0.
bool AcquisitionRun::wait_until(const std::function<bool()>& condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        server->pump();
        if (condition())
            return true;
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

bool AcquisitionRun::wait_for_end(int ms) {
    const bool ended = wait_until([this] { return !child->is_alive(); }, ms);
    // The child may have sent elements between the last pump and its end.
    server->pump();
    return ended;
}

void AcquisitionRun::stop() {
    process->stop();
    child->terminate();
    process->after_end();
    server->pump();
}

// Leaves the channel empty, so a second call returns just what arrived in between.
std::vector<Element> AcquisitionRun::take_all(ChannelId channel) {
    std::vector<Element> all;
    Element e;
    while (server->take(channel, e))
        all.push_back(e);
    return all;
}

std::string AcquisitionRun::read_file(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Any result but a single {0, 0} counts as failure. The next start makes a new server, so the
// sweeps left in the other channels do not mix into the measurement.
bool AcquisitionRun::calibrate(const std::string& crystal_type) {
    if (!start(SourceType::calibration, crystal_type) || !wait_for_end())
        return false;
    const auto results = take_all(ChannelId::queue5);
    return results.size() == 1 && results[0].at(0) == std::vector<double>{0, 0};
}
