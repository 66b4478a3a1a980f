/*
 * Runs one command and reply exchange at a time: write, collect raw bytes up to the end mark,
 * decode, then turn the outcome into a SweepReadResult. Both read methods share collect_reply()
 * and failure(), and both take the start time before the write. read_sweep() adds pauses, console
 * and log texts and buffer resets, whereas read_section() hands its failures back silently. The
 * last logged register and control error persist between sweeps, so the log records changes rather
 * than repeats.
 */
#include "device/sweepReader.h"

#include <algorithm>
#include <cmath>

namespace {

const std::string READ_EXCEPTION = "Info: exception at serial port read process";

std::string overflow_reason(std::size_t bytes, std::size_t limit) {
    return "reply longer than the sweep allows: " + std::to_string(bytes) +
           " bytes read, at most " + std::to_string(limit) + " expected";
}

} // namespace

SweepReadSettings SweepReadSettings::single(int samples) {
    // The values are positional and follow the field order of SweepReadSettings; reordering the
    // fields there means reordering them here and in multiscan().
    return {SweepCaller::single, samples, Constants::SLEEP_EOM_SINGLE, ControlStatusForm::integer,
            0};
}

SweepReadSettings SweepReadSettings::multiscan(int overtone_index, int samples) {
    return {SweepCaller::multiscan, samples, Constants::SLEEP_EOM_MULTISCAN,
            ControlStatusForm::decimal, overtone_index};
}

// Only references are kept, so the port, clock and report must outlive the reader.
SweepReader::SweepReader(SerialTransport& port, LinkClock& clock, LinkReport& report)
    : _port(port), _clock(clock), _report(report) {}

SweepReadResult SweepReader::failure(SweepStatus status, int samples, int pieces) {
    SweepReadResult result;
    result.status = status;
    result.pieces = pieces;
    // A negative count is clamped first, since converting -1 to size_t would ask for an enormous
    // vector.
    result.magnitude.assign(std::size_t(std::max(samples, 0)), 0.0);
    result.phase.assign(std::size_t(std::max(samples, 0)), 0.0);
    return result;
}

// The order of the tests matters. Size comes before the end mark, so an oversized reply is refused
// even if it is complete. The deadline comes last, so an end mark found by a late read still
// counts. An empty read is normal and leads to another wait; only a missing value means the port
// failed.
SweepReader::Collect SweepReader::collect_reply(double t0, double deadline, std::size_t limit,
                                                std::string& buffer) {
    for (;;) {
        const auto bytes = _port.read_waiting();
        if (!bytes)
            return Collect::port_failed;
        buffer += *bytes;
        // A device that floods without an end mark would otherwise fill the memory until
        // the deadline: past the longest reply the plan allows it is a fault.
        if (buffer.size() > limit)
            return Collect::overflow;
        // 's' never occurs inside a multi-byte UTF-8 sequence, so the raw bytes can be
        // searched; only the new bytes need looking at.
        if (bytes->find('s') != std::string::npos)
            return Collect::end_mark;
        const double elapsed = _clock.now() - t0;
        if (elapsed > deadline)
            return Collect::timed_out;
        // Sleep in the port until bytes arrive or just past the deadline, never spin.
        const int wait_ms = int(std::ceil((deadline - elapsed) * 1000.0)) + 1;
        // Rounding up and adding 1 ms carries the wait past the deadline, which the strict
        // comparison above needs: 0.0125 s left gives 12.5, then 13, then 14 ms. With nothing left
        // it is 1 ms.
        _port.wait_for_bytes(std::max(wait_ms, 1));
    }
}

void SweepReader::report_failure(const std::string& text) {
    _report.console(text);
    _report.log(text);
}

void SweepReader::report_controller(const StatusLine& status) {
    const auto lines = reply_decoder::error_register_lines(status.error_register);
    for (const auto& line : lines)
        _report.console(line);
    // Any change logs every reported bit again, not just the new ones: going from 4 to 6 logs bits
    // 1 and 2. A return to 0 logs no line but is remembered, so the same fault coming back is
    // logged afresh.
    if (status.error_register != _logged_register) {
        for (const auto& line : lines)
            _report.log(line);
        _logged_register = status.error_register;
    }
    const bool control_error =
        status.control_status == Constants::STATUS_CONTROL_ACTIVE_LOW_CURRENT_NULL;
    // Logged only on the change from good to faulty; a sweep without the error rearms it.
    if (control_error && !_logged_control_error)
        _report.log("WARNING: temperature control error: the controller must be reset");
    _logged_control_error = control_error;
}

void SweepReader::reset_buffers() {
    // Bytes that arrive during this first pause are discarded too. The two pauses add one second
    // to a failed sweep.
    _clock.sleep(BUFFER_RESET_WAIT);
    _port.discard_buffers();
    _clock.sleep(BUFFER_RESET_WAIT);
}

SweepReadResult SweepReader::read_sweep(const std::string& command,
                                        const SweepReadSettings& settings) {
    const bool multiscan = settings.caller == SweepCaller::multiscan;
    const std::string overtone = std::to_string(settings.overtone_index);

    // Taken before the write, so the time spent sending and the pause after it count against the
    // reply deadline.
    const double t0 = _clock.now();
    if (!_port.write(command)) {
        const std::string text = multiscan ? "Info: exception serial write fail"
                                           : "Info: exception at serial write fail";
        _report.console(text);
        _report.log(text);
        // A port that refuses writes is usually gone (cable pulled): without this pause the
        // loop would retry thousands of times a second, each with a console line and a
        // status record, until the disk and the memory are full.
        reset_buffers();
        return failure(SweepStatus::write_failed, settings.samples);
    }
    _clock.sleep(Constants::WRITE_SERIAL_WAIT);

    std::string buffer;
    const std::string on_overtone = multiscan ? ", overtone = " + overtone : std::string();
    const std::size_t limit = reply_decoder::max_reply_bytes(settings.samples);
    switch (collect_reply(t0, Constants::TIME_ELAPSED_TIMEOUT, limit, buffer)) {
    case Collect::end_mark:
        // Nothing is read after this pause; the buffer decoded below is the one that held the end
        // mark.
        _clock.sleep(settings.eom_pause);
        break;
    case Collect::overflow: {
        // The reason needs the buffer's size, so it is built before the buffer is released. The
        // reply is never decoded, which leaves the piece count at 0.
        const std::string reason = overflow_reason(buffer.size(), limit);
        buffer = std::string(); // released before the pauses, not kept through them
        report_failure("Info: " + reason + on_overtone);
        reset_buffers();
        SweepReadResult result = failure(SweepStatus::too_long, settings.samples);
        result.reason = reason;
        return result;
    }
    case Collect::timed_out:
        report_failure(multiscan ? "Info: timeout at overtone index =  " + overtone
                                 : "Info: timeout on serial read");
        reset_buffers();
        return failure(SweepStatus::timed_out, settings.samples);
    case Collect::port_failed:
        _report.console(multiscan ? READ_EXCEPTION + ", overtone = " + overtone : READ_EXCEPTION);
        _report.log(READ_EXCEPTION);
        reset_buffers(); // as after a refused write
        return failure(SweepStatus::port_failed, settings.samples);
    }

    SweepDecode decoded =
        reply_decoder::decode_sweep(buffer, settings.samples, settings.status_form);
    // This catches replies that fit the byte limit but split into too many pieces: with 3 samples,
    // 4 pieces are right and 5 or more are refused.
    if (decoded.status == DecodeStatus::too_long) {
        report_failure("Info: exceed read buffer length =  " + std::to_string(decoded.pieces));
        reset_buffers();
        if (multiscan)
            report_failure("Info: current overtone index =  " + overtone);
        return failure(SweepStatus::too_long, settings.samples, decoded.pieces);
    }
    // The end mark did arrive, so the port buffers are left alone and the next sweep can follow
    // without the reset pauses.
    if (decoded.status == DecodeStatus::not_convertible) {
        _report.console(multiscan ? READ_EXCEPTION + ", overtone = " + overtone : READ_EXCEPTION);
        _report.log(READ_EXCEPTION);
        return failure(SweepStatus::not_convertible, settings.samples, decoded.pieces);
    }
    // Told like a short reply: the reply ended properly, so the buffers stay.
    if (decoded.status == DecodeStatus::impossible) {
        report_failure("Info: impossible value in the reply: " + decoded.error + on_overtone);
        SweepReadResult result = failure(SweepStatus::impossible, settings.samples, decoded.pieces);
        result.reason = decoded.error;
        return result;
    }

    // Comes before the short-reply test because the status line has been decoded by now, so
    // controller faults are reported even when the sweep itself is refused.
    report_controller(decoded.status_line);

    // A dropped or merged line leaves slots at 0 dB, far above the baseline: analysed, they
    // would pull the resonance and the tracked window towards the end of the sweep.
    if (decoded.data_lines < settings.samples) {
        const std::string text = "Info: short reply: " + std::to_string(decoded.data_lines) +
                                 " of " + std::to_string(settings.samples) + " data lines";
        report_failure(text + on_overtone);
        SweepReadResult result =
            failure(SweepStatus::short_reply, settings.samples, decoded.pieces);
        // The count of converted lines is kept for the caller, but the readings are not: failure()
        // has filled every slot with 0.
        result.data_lines = decoded.data_lines;
        return result;
    }

    SweepReadResult result;
    result.pieces = decoded.pieces;
    result.data_lines = decoded.data_lines;
    // The vectors are moved out, so decoded must not be read for them afterwards.
    result.magnitude = std::move(decoded.magnitude);
    result.phase = std::move(decoded.phase);
    result.status_line = decoded.status_line;
    return result;
}

SweepReadResult SweepReader::read_section(const std::string& command, int samples,
                                          double deadline) {
    const double t0 = _clock.now();
    // No failure in this method prints, pauses or discards the port buffers; the caller learns of
    // it only from the result.
    if (!_port.write(command))
        return failure(SweepStatus::write_failed, samples);

    std::string buffer;
    const std::size_t limit = reply_decoder::max_reply_bytes(samples);
    switch (collect_reply(t0, deadline, limit, buffer)) {
    case Collect::end_mark:
        break;
    case Collect::timed_out:
        return failure(SweepStatus::timed_out, samples);
    case Collect::port_failed:
        return failure(SweepStatus::port_failed, samples);
    case Collect::overflow: {
        SweepReadResult result = failure(SweepStatus::too_long, samples);
        result.reason = overflow_reason(buffer.size(), limit);
        return result;
    }
    }

    SweepDecode decoded = reply_decoder::decode_section(buffer, samples);
    if (decoded.status != DecodeStatus::ok) {
        // too_long and impossible keep their meaning; any other decoder failure becomes
        // not_convertible, the one status that is_value_error() recognises.
        const SweepStatus status = decoded.status == DecodeStatus::too_long ? SweepStatus::too_long
                                   : decoded.status == DecodeStatus::impossible
                                       ? SweepStatus::impossible
                                       : SweepStatus::not_convertible;
        SweepReadResult result = failure(status, samples, decoded.pieces);
        result.reason = decoded.error;
        return result;
    }
    // The section decoder accepts too few lines, so the shortage has to be caught here, before
    // zero-filled slots could pass as readings.
    if (decoded.data_lines < samples) {
        SweepReadResult result = failure(SweepStatus::short_reply, samples, decoded.pieces);
        result.data_lines = decoded.data_lines;
        return result;
    }
    // status_line keeps its default zeros, because decode_section() does not decode that line.
    SweepReadResult result;
    result.pieces = decoded.pieces;
    result.data_lines = decoded.data_lines;
    result.magnitude = std::move(decoded.magnitude);
    result.phase = std::move(decoded.phase);
    return result;
}
