#pragma once

#include <optional>
#include <string>
#include <vector>

#include "acquisition/exitEvent.h"
#include "base/constants.h"
#include "common/instrumentStore.h"
#include "device/deviceLink.h"

struct AcquisitionParts;

// What the three acquisition processes share: the port settings made by `open`, the exit
// event and the data folder whose instrument files they use. The object is built and opened
// in the window's process; `run` executes in the acquisition child on a copy built from the
// same port and selection, over the parts the child hands it; `stop` executes in the window's
// process.
class AcquisitionProcess {
public:
    explicit AcquisitionProcess(InstrumentStore store = InstrumentStore())
        : _store(std::move(store)) {}
    virtual ~AcquisitionProcess() = default;

    // Applies the link settings, takes the selection, prints what the source prints, and
    // returns whether the port is listed now.
    virtual bool open(const std::string& port, const std::string& speed,
                      double timeout = Constants::serial_timeout_ms,
                      double writeTimeout = Constants::serial_writetimeout_ms) = 0;
    // The same state as `open`, without a word on the console: the child's copy.
    virtual void configure(const std::string& port, const std::string& speed) = 0;
    // Optional: a reason the run cannot begin (no peak list, no row for the selection).
    virtual std::optional<std::string> readiness() const { return std::nullopt; }
    // The acquisition loop; runs in the child, over the parts it is given.
    virtual void run(AcquisitionParts& parts) = 0;
    // Run in the window's process: tells the loop to end.
    virtual void stop() = 0;
    // Run in the window's process once the child has ended, so nothing it still writes can
    // land on what is put back here.
    virtual void after_end() {}

    void set_exit_event(ExitEvent event) { _exit = std::move(event); }
    const LinkSettings& link_settings() const { return _link; }
    const InstrumentStore& store() const { return _store; }

    static std::vector<std::string> get_ports() { return DeviceLink::get_ports(); }
    static bool _is_port_available(const std::string& port) {
        return DeviceLink::_is_port_available(port);
    }

protected:
    void apply_link_settings(const std::string& port, double timeout, double writeTimeout);

    ExitEvent _exit;
    LinkSettings _link;
    InstrumentStore _store;
};

// The peak selection shared by the single-measurement and multiscan processes.
struct OvertoneSelection {
    int index = 0;
    double frequency = 0.0;
    std::optional<std::string> warning; // printed by `open` when the text matched no peak
    std::optional<std::string> error;   // the peak file could not be read
};

// The `speed` text read as a number and matched exactly against column 0 of the peak
// file; the last equal peak counts. No number or no match selects the fundamental.
OvertoneSelection select_overtone(const std::string& speed, const InstrumentStore& store);

// The selection list of the measurement sources: the calibrated peaks, highest first, each
// as shortest text with at least one digit after the point. Empty when there is no peak file.
std::vector<std::string> measurement_speeds(const InstrumentStore& store);

// Closes the window's port object and raises the exit event, with the console lines of a
// measurement's stop.
void stop_measurement(ExitEvent& exit);
// Puts the calibrated peaks back into the tracking file; a failure is printed and logged.
void restore_tracking_file(const InstrumentStore& store);

// The console's True/False for the port's availability.
std::string python_bool(bool value);
