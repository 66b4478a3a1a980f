#pragma once

#include <functional>
#include <string>

#include "base/result.h"
#include "common/instrumentFiles.h"
#include "common/instrumentStore.h"
#include "device/deviceLink.h"

// What the temperature and PID panel does to the instrument and the control file. Idle, a
// command goes straight to the port; while an acquisition owns the port, the control file
// carries the values to it. A command that could not be sent comes back as a failure whose
// text is the command ("X0", "T25000", "C, P, I, D"); a control file that cannot be read or
// written is a warning on the console.
class TemperatureLink {
public:
    // `acquisition_running` tells whether a run owns the port now.
    explicit TemperatureLink(std::function<bool()> acquisition_running,
                             InstrumentStore store = InstrumentStore());

    // The port of the following commands; the window names it anew before each use.
    void set_port(const std::string& port);
    const std::string& port() const { return _settings.port; }

    // Idle only: X1 or X0.
    Status send_control(bool on);
    // The control file with the control flag; when the file is missing or malformed, it is
    // written whole from `panel`.
    void write_control(bool on, const TemperatureSettings& panel);
    // The set point and the PID values of `panel` into the control file, marked pending so
    // a run sends them; the file's control flag stays.
    void write_pending(const TemperatureSettings& panel);
    // Idle only: T with the set point in milli-degrees.
    Status send_set_point(double millidegrees);
    // Idle only: C, P, I, D from `panel`.
    Status send_pid(const TemperatureSettings& panel);
    // The control file back to the default settings.
    void write_defaults();
    // The control file, or `panel` when it is missing or malformed.
    TemperatureSettings read_or(const TemperatureSettings& panel) const;

    // Control off once a run has let go of the port; a failure is a warning on the console
    // (the command line's end of a run, followed by write_defaults).
    void switch_off_after_run();

private:
    bool idle() const { return !_acquisition_running(); }

    std::function<bool()> _acquisition_running;
    InstrumentStore _store;
    LinkSettings _settings;
};
