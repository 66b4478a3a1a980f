/*
 * Compares the settings in the control file with the values last sent and writes the differing
 * ones to the instrument. The order is fixed: set point, cycling time and the three shares, the
 * control switch, then a pending set point. Each value is remembered only after its write
 * succeeded, so a failure ends the step and the next one resumes with the value that failed.
 */
#include "acquisition/temperatureStep.h"

#include <cmath>

#include "device/linkCommands.h"

TemperatureStep::TemperatureStep(SerialTransport& port, LinkClock& clock, TemperaturePauses pauses,
                                 InstrumentStore store)
    : _port(port), _clock(clock), _pauses(pauses), _store(std::move(store)) {}

bool TemperatureStep::send(const std::string& command) {
    return _port.write(command);
}

// Sleeps on both sides of the write, so two commands in a row are two pauses apart: 0.4 s for the
// shares of a single measurement. A missing command fails before any sleep.
Status TemperatureStep::send_paused(const std::optional<std::string>& command, double pause) {
    if (!command)
        return Status::failure("a controller value cannot be sent as a whole number");
    _clock.sleep(pause);
    // The message leaves out the command's last character.
    if (!send(*command))
        return Status::failure("writing " + command->substr(0, command->size() - 1) + " failed");
    _clock.sleep(pause);
    return Status::success();
}

Status TemperatureStep::_Temperature_PID_control() {
    const auto read = _store.read_config();
    if (!read)
        return Status::failure(read.error());
    const TemperatureSettings& s = *read;

    // This write goes out without pauses, unlike the ones below.
    if (s.set_point != _set_point) {
        const auto command = link_commands::set_point(s.set_point);
        if (!command || !send(*command))
            return Status::failure("writing the set point failed");
        _set_point = s.set_point;
    }

    // sent refers to the member itself, so assigning to it in the loop updates what the step
    // remembers.
    struct Share {
        double value;
        double& sent;
        std::optional<std::string> (*command)(double);
    };
    const Share shares[] = {{s.cycling_time, _cycling_time, link_commands::cycling_time},
                            {s.p_share, _p_share, link_commands::p_share},
                            {s.i_share, _i_share, link_commands::i_share},
                            {s.d_share, _d_share, link_commands::d_share}};
    // If the third write fails, the first two stay remembered and the next step starts again at
    // the third.
    for (const Share& share : shares) {
        if (share.value == share.sent)
            continue;
        if (Status st = send_paused(share.command(share.value), _pauses.shares); !st)
            return st;
        share.sent = share.value;
    }

    if (s.control != _control) {
        // Any value other than 0 switches the control on, as the window only writes 0 or 1.
        if (Status st =
                send_paused(link_commands::control(std::trunc(s.control) != 0), _pauses.control);
            !st)
            return st;
        _control = s.control;
    }

    // Sends the set point even if it went out unchanged at the top of this same step, as the mark
    // asks for it regardless of what was remembered.
    if (s.pid_pending == 1) {
        if (Status st = send_paused(link_commands::set_point(s.set_point), _pauses.control); !st)
            return st;
        // The window may have written new values while the commands went out; clearing the
        // flag then would drop them, so the file is left for the next step to send.
        const auto now = _store.read_config();
        // The whole record is compared, so a change to any setting it compares keeps the mark.
        // That is no failure: the mark stays 1 and the next step repeats the send.
        if (!now || !(*now == s))
            return Status::success();
        TemperatureSettings cleared = s;
        cleared.pid_pending = 0;
        if (Status st = _store.write_config(cleared); !st)
            return st;
    }
    return Status::success();
}
