#pragma once

#include "device/deviceLink.h"
#include "device/serialTransport.h"

#include <string>

// The main window's one-shot uses of the port, made only while no acquisition runs: each
// opens the port, does its job and closes it again. The overloads with LinkSettings build
// the real port; the others take any transport and clock.
namespace direct_commands {

// Pause between the lines of the PID sequence, and the two waits of the version query.
constexpr double PID_PAUSE = 0.1;
constexpr double FIRMWARE_WAIT = 0.4;

struct FirmwareAnswer {
    bool ok = false;     // false: the port could not be opened, written or read, or the
                         // answer was not UTF-8
    int bytes = 0;       // bytes received
    std::string version; // the answer without trailing CR and LF; empty: no answer
};

FirmwareAnswer query_firmware(SerialTransport& port, LinkClock& clock);
FirmwareAnswer query_firmware(const LinkSettings& settings);

// Each returns false when the port could not be opened or a line not written, or when a
// value cannot be written as an integer (nothing is sent then).
bool send_set_point(SerialTransport& port, double millidegrees);
bool send_set_point(const LinkSettings& settings, double millidegrees);

bool send_control(SerialTransport& port, bool on);
bool send_control(const LinkSettings& settings, bool on);

// C, P, I, D in that order, with a pause before each line and after the last.
bool send_pid(SerialTransport& port, LinkClock& clock, double cycling_time, double p_share,
              double i_share, double d_share);
bool send_pid(const LinkSettings& settings, double cycling_time, double p_share, double i_share,
              double d_share);

} // namespace direct_commands
