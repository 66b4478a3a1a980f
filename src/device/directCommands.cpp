/*
 * Runs short exchanges with the instrument: build the command lines, open the port, write, perhaps
 * read, close. The overloads taking LinkSettings create a local port, and a clock where one is
 * needed, and pass them to the overload that does the work. After a successful open, the return
 * paths here close the port first.
 */
#include "device/directCommands.h"

#include "device/linkCommands.h"
#include "device/replyDecoder.h"
#include "device/serialPortTransport.h"

#include <array>
#include <optional>

namespace direct_commands {

namespace {

bool send_one(SerialTransport& port, const std::optional<std::string>& line) {
    // A value that gave no command is caught before open, so the port is not touched.
    if (!line || !port.open())
        return false;
    const bool written = port.write(*line);
    port.close();
    return written;
}

} // namespace

FirmwareAnswer query_firmware(SerialTransport& port, LinkClock& clock) {
    FirmwareAnswer answer;
    if (!port.open())
        return answer;
    if (!port.write(link_commands::firmware_query())) {
        port.close();
        return answer;
    }
    // The reply needs time to arrive before the waiting bytes are collected.
    clock.sleep(FIRMWARE_WAIT);
    const auto bytes = port.read_waiting();
    clock.sleep(FIRMWARE_WAIT);
    port.close();
    // Judged after the close, so a bad reply leaves no port open. An empty reply is valid UTF-8
    // and gives ok with 0 bytes and an empty version.
    if (!bytes || !reply_decoder::is_valid_utf8(*bytes))
        return answer;
    answer.ok = true;
    answer.bytes = int(bytes->size());
    answer.version = reply_decoder::firmware_version_text(*bytes);
    return answer;
}

FirmwareAnswer query_firmware(const LinkSettings& settings) {
    SerialPortTransport port(settings);
    SteadyClock clock;
    return query_firmware(port, clock);
}

bool send_set_point(SerialTransport& port, double millidegrees) {
    return send_one(port, link_commands::set_point(millidegrees));
}

bool send_set_point(const LinkSettings& settings, double millidegrees) {
    SerialPortTransport port(settings);
    return send_set_point(port, millidegrees);
}

bool send_control(SerialTransport& port, bool on) {
    return send_one(port, link_commands::control(on));
}

bool send_control(const LinkSettings& settings, bool on) {
    SerialPortTransport port(settings);
    return send_control(port, on);
}

bool send_pid(SerialTransport& port, LinkClock& clock, double cycling_time, double p_share,
              double i_share, double d_share) {
    // The four lines are made before the port is opened: if d_share is NaN, cycling_time is not
    // sent either.
    const std::array<std::optional<std::string>, 4> lines = {
        link_commands::cycling_time(cycling_time), link_commands::p_share(p_share),
        link_commands::i_share(i_share), link_commands::d_share(d_share)};
    for (const auto& line : lines)
        if (!line)
            return false;
    if (!port.open())
        return false;
    for (const auto& line : lines) {
        clock.sleep(PID_PAUSE);
        // Lines written before a failure have already gone out, so false at this point does not
        // mean that nothing was sent.
        if (!port.write(*line)) {
            port.close();
            return false;
        }
    }
    clock.sleep(PID_PAUSE);
    port.close();
    return true;
}

bool send_pid(const LinkSettings& settings, double cycling_time, double p_share, double i_share,
              double d_share) {
    SerialPortTransport port(settings);
    SteadyClock clock;
    return send_pid(port, clock, cycling_time, p_share, i_share, d_share);
}

} // namespace direct_commands
