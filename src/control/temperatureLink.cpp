/*
 * Carries the temperature panel's values to the instrument by one of two routes. The send
 * functions talk to the port and do nothing while an acquisition runs; the write functions change
 * the control file, which the run reads instead. The class does not pick the route itself, so the
 * caller chooses which to call. File changes read the whole settings, alter some fields and write
 * everything back.
 */
#include "control/temperatureLink.h"

#include <utility>

#include "base/numberText.h"
#include "common/logger.h"
#include "device/directCommands.h"

namespace {

// A failed write ends here as a console warning; the callers get no result to check.
void write_or_report(const InstrumentStore& store, const TemperatureSettings& s) {
    if (const Status st = store.write_config(s); !st)
        console("Warning: " + st.error());
}

Status sent_or(bool sent, std::string command) {
    return sent ? Status::success() : Status::failure(std::move(command));
}

} // namespace

TemperatureLink::TemperatureLink(std::function<bool()> acquisition_running, InstrumentStore store)
    : _acquisition_running(std::move(acquisition_running)), _store(std::move(store)) {}

void TemperatureLink::set_port(const std::string& port) {
    _settings = LinkSettings::for_port(port);
}

// Success can also mean that nothing was sent: during an acquisition the port is left alone, and
// the change has to go through write_control.
Status TemperatureLink::send_control(bool on) {
    if (!idle())
        return Status::success();
    return sent_or(direct_commands::send_control(_settings, on), on ? "X1" : "X0");
}

void TemperatureLink::write_control(bool on, const TemperatureSettings& panel) {
    // Starting from the file's own settings keeps the values this call does not change, such as a
    // pending set point.
    TemperatureSettings s = read_or(panel);
    s.control = on ? 1 : 0;
    write_or_report(_store, s);
}

void TemperatureLink::write_pending(const TemperatureSettings& panel) {
    TemperatureSettings s = read_or(panel);
    s.set_point = panel.set_point;
    s.cycling_time = panel.cycling_time;
    s.p_share = panel.p_share;
    s.i_share = panel.i_share;
    s.d_share = panel.d_share;
    // The flag is set in the same write as the values, so a reader that sees it finds the new
    // values with it.
    s.pid_pending = 1;
    write_or_report(_store, s);
}

Status TemperatureLink::send_set_point(double millidegrees) {
    if (!idle())
        return Status::success();
    // On failure the text names the command: 25000 gives "T25000", and a value that has no integer
    // text gives "T?".
    return sent_or(direct_commands::send_set_point(_settings, millidegrees),
                   "T" + number_text::integer(millidegrees).value_or("?"));
}

Status TemperatureLink::send_pid(const TemperatureSettings& panel) {
    if (!idle())
        return Status::success();
    return sent_or(direct_commands::send_pid(_settings, panel.cycling_time, panel.p_share,
                                             panel.i_share, panel.d_share),
                   "C, P, I, D");
}

void TemperatureLink::write_defaults() {
    write_or_report(_store, TemperatureSettings{});
}

// The next write puts a whole seven-line file back, so a broken file heals itself.
TemperatureSettings TemperatureLink::read_or(const TemperatureSettings& panel) const {
    const auto read = _store.read_config();
    if (read)
        return *read;
    console("Warning: " + read.error() + "; it is written anew from the panel's values");
    return panel;
}

// Call this only after the run has ended: while one is still running, send_control returns success
// without sending, and no warning would appear.
void TemperatureLink::switch_off_after_run() {
    if (!send_control(false))
        console("Warning: the temperature control could not be switched off");
}
