#pragma once

#include <csignal>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Runs velmora-sim as a child process for end-to-end tests: a fresh temporary working
// directory per instance, the simulator's console captured in a file there, the device
// path read from its first line. The destructor stops the simulator and removes the folder.
//
//     SimHarness::SimProcess sim;
//     ASSERT_TRUE(sim.start({"--crystal", "5"}, SimHarness::withLink())) << sim.error();
//     port.open(sim.linkPath());   // or sim.devicePath()
//     ...
//     EXPECT_EQ(sim.stop(), 0);
namespace SimHarness {

// $VELMORA_BIN_DIR/velmora-sim (falls back to "velmora-sim" on the PATH).
std::string simBinary();

struct StartOptions {
    bool link = false;     // also --link <workDir>/dev/ttyACM0
    bool verbose = true;   // --verbose, so waitForOutput can follow the commands
    double timeout = 30.0; // seconds to wait for the device line
};

inline StartOptions withLink() {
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

    // Starts the simulator with extra arguments and waits for its device line.
    bool start(const std::vector<std::string>& args = {}, const StartOptions& options = {});

    const std::string& devicePath() const { return _device; }
    // <workDir>/dev/ttyACM0 when started with link, else empty. A port glob for it is
    // linkGlob(): <workDir>/dev/ttyACM*.
    const std::string& linkPath() const { return _link; }
    std::string linkGlob() const;
    const std::string& workDir() const { return _workDir; }
    pid_t pid() const { return _pid; }
    const std::string& error() const { return _error; }

    // Everything the simulator printed so far (stdout and stderr).
    std::string output() const;
    // Waits until the output holds text at least count times.
    bool waitForOutput(const std::string& text, int count = 1, double timeout = 30.0) const;

    bool running();
    // Waits for the simulator to end by itself; its exit code, or 128 + signal.
    std::optional<int> waitForExit(double timeout = 30.0);
    // Sends signal, waits (SIGKILL after timeout) and returns the exit code as above;
    // -1 when nothing was running.
    int stop(int signal = SIGTERM, double timeout = 30.0);

private:
    std::string _workDir;
    std::string _outputFile;
    std::string _device;
    std::string _link;
    std::string _error;
    pid_t _pid = -1;
    std::optional<int> _exitCode;
};

} // namespace SimHarness
