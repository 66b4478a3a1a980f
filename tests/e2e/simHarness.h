#pragma once

#include <csignal>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "base/result.h"

// Runs velmora-sim as a child process for end-to-end tests: a fresh temporary working
// directory per instance, the simulator's console captured in a file there, the device
// path read from its first line. The destructor stops the simulator and removes the folder.
//
//     sim_harness::SimProcess sim;
//     const Status started = sim.start({"--crystal", "5"}, sim_harness::with_link());
//     ASSERT_TRUE(started) << started.error();
//     port.open(sim.link_path());   // or sim.device_path()
//     ...
//     EXPECT_EQ(sim.stop(), 0);
namespace sim_harness {

// $VELMORA_BIN_DIR/velmora-sim (falls back to "velmora-sim" on the PATH).
std::string sim_binary();

struct StartOptions {
    bool link = false;     // also --link <work_dir>/dev/ttyACM0
    bool verbose = true;   // --verbose, so wait_for_output can follow the commands
    double timeout = 30.0; // seconds to wait for the device line
};

inline StartOptions with_link() {
    StartOptions options;
    options.link = true;
    return options;
}

class SimProcess {
public:
    // Creates the working directory; nothing runs until start.
    SimProcess();
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts the simulator with extra arguments and waits for its device line; fails with
    // what went wrong, the simulator's console included.
    Status start(const std::vector<std::string>& args = {}, const StartOptions& options = {});

    const std::string& device_path() const { return _device; }
    // <work_dir>/dev/ttyACM0 when started with link, else empty. A port glob for it is
    // link_glob(): <work_dir>/dev/ttyACM*.
    const std::string& link_path() const { return _link; }
    std::string link_glob() const;
    const std::string& work_dir() const { return _work_dir; }
    pid_t pid() const { return _pid; }

    // Everything the simulator printed so far (stdout and stderr).
    std::string output() const;
    // Waits until the output holds text at least count times.
    bool wait_for_output(const std::string& text, int count = 1, double timeout = 30.0) const;

    bool running();
    // Waits for the simulator to end by itself; its exit code, or 128 + signal.
    std::optional<int> wait_for_exit(double timeout = 30.0);
    // Sends signal, waits (SIGKILL after timeout) and returns the exit code as above;
    // -1 when nothing was running.
    int stop(int signal = SIGTERM, double timeout = 30.0);

private:
    std::string _work_dir;
    std::string _output_file;
    std::string _device;
    std::string _link;
    Status _prepared = Status::success(); // whether the working directory exists
    pid_t _pid = -1;
    std::optional<int> _exit_code;
};

} // namespace sim_harness
