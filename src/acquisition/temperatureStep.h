#pragma once

#include <string>

#include "base/constants.h"
#include "base/result.h"
#include "common/instrumentStore.h"
#include "device/serialTransport.h"

// Pauses, in seconds, before and after the controller commands that need them.
struct TemperaturePauses {
    double shares;  // C, P, I and D
    double control; // X, and T for a pending set point

    static constexpr TemperaturePauses single() { return {0.2, 0.5}; }
    static constexpr TemperaturePauses multiscan() { return {0.1, 0.1}; }
};

// Passes the window's temperature settings from the control file to the instrument during
// a run: after every sweep it sends what changed since it last sent it, sends the set point
// once more when the window marked it pending, and then clears that mark in the file.
class TemperatureStep {
public:
    // The control file is the store's.
    TemperatureStep(SerialTransport& port, LinkClock& clock, TemperaturePauses pauses,
                    InstrumentStore store);

    // Fails, with the reason, when the file cannot be read or a command cannot be written;
    // what was sent before a failure stays remembered.
    Status _Temperature_PID_control();
    // Forgets what was sent, so the next step sends every setting that is not 0 again (an
    // instrument that lost its power has lost them).
    void forget_sent() {
        _set_point = _cycling_time = _p_share = _i_share = _d_share = _control = 0;
    }

private:
    bool send(const std::string& command);
    Status send_paused(const std::optional<std::string>& command, double pause);

    SerialTransport& _port;
    LinkClock& _clock;
    TemperaturePauses _pauses;
    InstrumentStore _store;
    // What was last sent; all 0 when the process starts, so its first step sends every
    // setting that is not 0.
    double _set_point = 0, _cycling_time = 0, _p_share = 0, _i_share = 0, _d_share = 0,
           _control = 0;
};
