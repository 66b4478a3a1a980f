#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/acquisitionProcess.h"
#include "channels/acquisitionLauncher.h"
#include "channels/channelServer.h"
#include "simHarness.h"

// One acquisition run as the Worker makes it: the channel server and the process object
// in this process, the real velmora executable as the acquisition child, velmora-sim as
// the instrument. The working directory is the simulator's folder, so Velmora/ lands there.
class AcquisitionRun {
public:
    // Starts the simulator with the given arguments and makes its folder current.
    explicit AcquisitionRun(const std::vector<std::string>& sim_args);
    ~AcquisitionRun();

    // Opens the process object as the Worker does and starts the child, with fresh
    // channels for every run, over the instrument files of `data_folder` (empty: the
    // working directory).
    bool start(SourceType source, const std::string& speed, const std::string& data_folder = {});
    // Lets events run until the condition holds (checked after every pump of the channels).
    bool wait_until(const std::function<bool()>& condition, int ms = 60000);
    bool wait_for_end(int ms = 60000);
    // The Worker's stop: the process object's stop, then termination.
    void stop();

    std::vector<Element> take_all(ChannelId channel);
    std::string read_file(const std::string& path) const;
    // A calibration of the simulated crystal, so that measurements have their files.
    bool calibrate(const std::string& crystal_type);

    sim_harness::SimProcess sim;
    std::unique_ptr<ChannelServer> server;
    std::unique_ptr<AcquisitionProcess> process;
    std::unique_ptr<AcquisitionLauncher> child;
    Status sim_started = Status::failure("not started");
    QString previous_dir;
};
