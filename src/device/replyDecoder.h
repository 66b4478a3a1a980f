#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Pure decoding of the instrument's replies: bytes in, a result out. No port, no clock,
// no console; the read loops in sweepReader decide what a result means for a run.

// How the control status field of a status line is read: the single-measurement process
// wants an integer ("1.0" fails), the multiscan process any decimal number.
enum class ControlStatusForm { integer, decimal };

enum class DecodeStatus {
    ok,
    too_long,        // more pieces than the planned points leave room for
    not_convertible, // a field is not a number, too few fields, or bytes that are not UTF-8
    impossible       // a number the instrument cannot give: a reading outside the converter's
                     // range, a temperature no sensor reaches, or one that is not finite
};

struct StatusLine {
    double temperature = 0.0;
    double control_status = 0.0; // integer-valued when read in the integer form
    long long error_register = 0;
};

// One decoded reply. magnitude and phase always hold exactly `samples` slots: converted
// readings in dB and degrees, 0 where no data line arrived, all 0 when decoding failed.
struct SweepDecode {
    DecodeStatus status = DecodeStatus::ok;
    int pieces = 0;     // number of pieces after splitting at every LF
    int data_lines = 0; // data lines converted (pieces - 1 on success)
    std::vector<double> magnitude;
    std::vector<double> phase;
    StatusLine status_line; // only meaningful for a decoded measurement reply
    std::string error;      // what failed, for the console, the log and tests
};

namespace reply_decoder {

// Converter counts (12-bit, 3.3 V full scale) to dB and degrees.
double magnitude_db(double counts);
double phase_deg(double counts);

// The most bytes a reply of `samples` data lines and a status line can take: every line at
// its longest plausible form, with room to spare for a few surplus lines, which the piece
// count then refuses with its own reason. Anything longer is no reply to the plan: reading it
// further would only grow the buffer for as long as the instrument sends.
std::size_t max_reply_bytes(int samples);

// A measurement sweep reply. A well-formed reply splits into samples + 1 pieces. Exactly
// samples + 2 pieces or more count as too long: such a reply has more data lines than
// there are slots, so it belongs to a different plan or to a desynchronised line, and the
// reader discards the port buffers for it just like any longer reply. Readings outside the
// converter's 0..4095 and a temperature outside what the sensor can read are impossible.
SweepDecode decode_sweep(std::string_view reply, int samples, ControlStatusForm form);

// A calibration section reply: data lines as above, the status line is not decoded and
// the piece count is not tested, but data lines beyond `samples` fail as too_long because
// they have no slot to go to.
SweepDecode decode_section(std::string_view reply, int samples);

// The console lines for the controller's error register: one per set bit 1 to 15, bit 0
// and bits above 15 are never reported.
std::vector<std::string> error_register_lines(long long error_register);

// The firmware answer with every trailing CR and LF removed, nothing else trimmed.
std::string firmware_version_text(std::string_view reply);

// Strict UTF-8 as the reply encoding demands: no overlong forms, no surrogates, nothing
// above U+10FFFF, no truncated sequence.
bool is_valid_utf8(std::string_view bytes);

} // namespace reply_decoder
