#pragma once

#include "base/constants.h"
#include "device/replyDecoder.h"
#include "device/serialTransport.h"

#include <string>
#include <vector>

enum class SweepStatus {
    ok,
    write_failed,    // the command did not go out; nothing was read
    timed_out,       // no end mark within the deadline; port buffers discarded
    too_long,        // more pieces than planned points allow, or more bytes than such a reply
                     // can take before its end mark; port buffers discarded
    not_convertible, // a field is not a number, too few fields, or bytes that are not UTF-8
    port_failed,     // the port failed while reading; reported like not_convertible
    short_reply,     // fewer data lines than planned points: the missing ones have no value
    impossible       // a reading or temperature the instrument cannot give
};

// Which acquisition process reads: it decides the console texts.
enum class SweepCaller { single, multiscan };

struct SweepReadSettings {
    SweepCaller caller = SweepCaller::single;
    int samples = Constants::argument_default_samples;
    double eom_pause = Constants::SLEEP_EOM_SINGLE;
    ControlStatusForm status_form = ControlStatusForm::integer;
    int overtone_index = 0; // named in the multiscan console lines

    static SweepReadSettings single(int samples = Constants::argument_default_samples);
    static SweepReadSettings multiscan(int overtone_index,
                                       int samples = Constants::argument_default_samples);
};

// One sweep's outcome. magnitude and phase always hold the planned number of slots and
// are all zeros unless status is ok; status_line is set only when status is ok. data_lines
// also counts the lines of a short reply.
struct SweepReadResult {
    SweepStatus status = SweepStatus::ok;
    int pieces = 0;
    int data_lines = 0;
    std::vector<double> magnitude;
    std::vector<double> phase;
    StatusLine status_line;
    std::string reason; // why the reply was refused, when the decoder or the reader can say

    bool ok() const { return status == SweepStatus::ok; }
    // The calibration process tells a value error apart from any other failure.
    bool is_value_error() const { return status == SweepStatus::not_convertible; }
    // Zero-filled slots would be analysed as 0 dB points, far above the baseline, so a
    // short reply is never used.
    bool is_short() const { return status == SweepStatus::short_reply; }
    // A reply refused for what it says rather than for how it arrived: worth one more sweep,
    // as a line dropped on the way is.
    bool is_doubtful() const { return is_short() || status == SweepStatus::impossible; }
};

// Sends sweep commands and reads their replies with the link's timing rules. Every failure
// of a measurement sweep is already reported on the console and in the log when the call
// returns, the time-out lines of both processes and the error register included; the
// caller only acts on the status. The log gets the error register and a control error
// only when they change, so a lasting fault leaves one record instead of one per sweep.
class SweepReader {
public:
    // Pause before and after discarding the port buffers on a time-out or too long a reply.
    static constexpr double BUFFER_RESET_WAIT = 0.5;
    // A calibration section of 10001 points takes about 6 s on the instrument; a silent
    // instrument fails the section after 30 s, measured from before the write, so a
    // calibration can never hang without a Stop button.
    static constexpr double CALIBRATION_SECTION_DEADLINE = 30.0;

    SweepReader(SerialTransport& port, LinkClock& clock, LinkReport& report);

    // Measurement sweep: write, WRITE_SERIAL_WAIT, read until the end mark (then the
    // end-of-message pause), until TIME_ELAPSED_TIMEOUT has passed since before the write or
    // until the reply is longer than the plan allows, decode, report the error register.
    SweepReadResult read_sweep(const std::string& command, const SweepReadSettings& settings);

    // Calibration section: no pause after the write or the end mark, the status line is
    // not decoded and nothing is printed; the calibration process words its own warnings.
    // A section with fewer data lines than `samples` is a short_reply.
    SweepReadResult read_section(const std::string& command, int samples = Constants::calib_samples,
                                 double deadline = CALIBRATION_SECTION_DEADLINE);

private:
    enum class Collect { end_mark, timed_out, port_failed, overflow };
    // Reads until the end mark, the deadline or `limit` bytes, whichever comes first.
    Collect collect_reply(double t0, double deadline, std::size_t limit, std::string& buffer);
    void reset_buffers();
    void report_failure(const std::string& text);
    void report_controller(const StatusLine& status);
    static SweepReadResult failure(SweepStatus status, int samples, int pieces = 0);

    SerialTransport& _port;
    LinkClock& _clock;
    LinkReport& _report;
    long long _logged_register = 0;
    bool _logged_control_error = false;
};
