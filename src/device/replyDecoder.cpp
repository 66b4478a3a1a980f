/*
 * Decodes the instrument's replies: sweeps, error register bits and the firmware text. A sweep is
 * split at LF; the pieces before the last are data lines, converted from converter counts to dB
 * and degrees, and the last piece is the status line. decode_sweep reads both, decode_section the
 * data lines alone. UTF-8 and the number of pieces are checked before any slot is written, and a
 * failure goes through failed(), which clears the values and keeps the reason.
 */
#include "device/replyDecoder.h"

#include "base/constants.h"
#include "base/numberText.h"
#include "base/sweepLimits.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>

namespace reply_decoder {

namespace {

constexpr double FULL_SCALE_V = 3.3;
constexpr double ADC_COUNTS = 4096;
constexpr double CENTRE_V = 0.9;

// "4095;4095\r\n" is 11 bytes; room for decimals, blanks and an ignored third field.
constexpr std::size_t LONGEST_DATA_LINE = 32;
// "-99.99;2;65535;s" and the like, with the same room.
constexpr std::size_t LONGEST_STATUS_LINE = 64;
// A few surplus lines, a stray LF from the previous reply, and then some.
constexpr std::size_t SPARE_BYTES = 4096;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Reads a whole field as a signed 64-bit integer, with blanks allowed around it. The sign is taken
// off by hand, so the digits can be read as an unsigned magnitude; the digit test then refuses a
// second sign such as "+-5".
std::optional<long long> parse_integer(std::string_view text) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    unsigned long long magnitude = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // Refuses overflow as well as text left over after the digits, such as "12x" or "2.5".
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        return std::nullopt;
    // The negative side reaches one further, so -9223372036854775808 is accepted and
    // +9223372036854775808 is not.
    if (magnitude > (negative ? 9223372036854775808ULL : 9223372036854775807ULL))
        return std::nullopt;
    return negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
}

// Readings are nearly always plain converter counts; those skip the general number reader.
std::optional<double> parse_reading(std::string_view text) {
    // Up to 15 digits stay below 2^53, so the sum is exact in a double: "4095" runs through 4, 40,
    // 409, 4095. An empty field, a sign, a point or a trailing CR goes to the general reader.
    if (!text.empty() && text.size() <= 15) {
        double value = 0.0;
        bool digits = true;
        for (const char c : text) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            value = value * 10.0 + double(c - '0');
        }
        if (digits)
            return value;
    }
    return number_text::parse(text);
}

// Splits off the next ';'-separated field; false when there is none left.
bool next_field(std::string_view& rest, bool& more, std::string_view& field) {
    // The flag is needed because an empty rest can still be a field: "5;" yields "5", then "",
    // then false.
    if (!more)
        return false;
    const std::size_t cut = rest.find(';');
    if (cut == std::string_view::npos) {
        field = rest;
        more = false;
    } else {
        field = rest.substr(0, cut);
        rest.remove_prefix(cut + 1);
    }
    return true;
}

// Takes the result by reference: callers pass result.error as the text, and a by-value
// parameter could be moved from before that argument is copied.
SweepDecode failed(SweepDecode&& result, DecodeStatus status, std::string error) {
    // The arrays keep their length but go back to zero, so a half-decoded sweep cannot pass for a
    // measurement; pieces keeps its count.
    result.status = status;
    result.error = std::move(error);
    result.data_lines = 0;
    std::fill(result.magnitude.begin(), result.magnitude.end(), 0.0);
    std::fill(result.phase.begin(), result.phase.end(), 0.0);
    return std::move(result);
}

// Two LFs make three pieces. An empty reply is one piece, and a reply ending in LF has an empty
// last piece.
int count_pieces(std::string_view reply) {
    int lf = 0;
    for (const char *p = reply.data(), *end = p + reply.size();
         (p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)))) != nullptr; ++p)
        ++lf;
    return lf + 1;
}

// Converts data lines (all pieces but the last) into the slots; returns the last piece.
bool decode_data_lines(std::string_view reply, SweepDecode& result, std::string_view& last) {
    // slot is not checked against the arrays here. Callers must first refuse replies with more
    // than samples + 1 pieces, which leaves at most samples data lines.
    int slot = 0;
    for (;;) {
        const std::size_t lf = reply.find('\n');
        if (lf == std::string_view::npos) {
            last = reply;
            return true;
        }
        std::string_view rest = reply.substr(0, lf);
        reply.remove_prefix(lf + 1);
        bool more = true;
        std::string_view m_text, p_text;
        next_field(rest, more, m_text);
        // Fields after the second are left unread.
        if (!next_field(rest, more, p_text)) {
            result.error = "data line " + std::to_string(slot) + " has fewer than two fields";
            return false;
        }
        const auto m = parse_reading(m_text);
        const auto p = parse_reading(p_text);
        if (!m || !p) {
            result.error = "data line " + std::to_string(slot) + " is not a number";
            return false;
        }
        // One such reading moves the analysed resonance by kilohertz, and tracking with it.
        if (!sweep_limits::count_fits(*m) || !sweep_limits::count_fits(*p)) {
            // Set here so that failed_status can tell an impossible reading from text that is no
            // number; the other errors in this function leave the status alone.
            result.status = DecodeStatus::impossible;
            result.error = "data line " + std::to_string(slot) + " reads " +
                           number_text::shortest(sweep_limits::count_fits(*m) ? *p : *m) +
                           ", outside the converter's 0.." +
                           std::to_string(sweep_limits::kMaxCount);
            return false;
        }
        result.magnitude[std::size_t(slot)] = magnitude_db(*m);
        result.phase[std::size_t(slot)] = phase_deg(*p);
        ++slot;
        result.data_lines = slot;
    }
}

// Expects temperature, control and error register, as in "25.5;1;0"; further fields are ignored.
// status is written once all three have been read, so a failure leaves it unchanged.
bool decode_status_line(std::string_view line, ControlStatusForm form, StatusLine& status,
                        std::string& error) {
    bool more = true;
    std::string_view t_text, c_text, r_text;
    if (!next_field(line, more, t_text) || !next_field(line, more, c_text) ||
        !next_field(line, more, r_text)) {
        error = "status line has fewer than three fields";
        return false;
    }
    const auto temperature = number_text::parse(t_text);
    std::optional<double> control;
    // In this form a control field of "1.5" is an error; the other form accepts it.
    if (form == ControlStatusForm::integer) {
        if (const auto c = parse_integer(c_text))
            control = double(*c);
    } else {
        control = number_text::parse(c_text);
    }
    const auto reg = parse_integer(r_text);
    if (!temperature || !control || !reg) {
        error = "status line field is not a number";
        return false;
    }
    status = {*temperature, *control, *reg};
    return true;
}

bool temperature_possible(double celsius, std::string& error) {
    if (sweep_limits::temperature_fits(celsius))
        return true;
    error = "temperature " + number_text::shortest(celsius) + " C is no sensor reading (" +
            number_text::shortest(sweep_limits::kMinTemperatureC) + ".." +
            number_text::shortest(sweep_limits::kMaxTemperatureC) + " C)";
    return false;
}

DecodeStatus failed_status(const SweepDecode& result) {
    return result.status == DecodeStatus::impossible ? DecodeStatus::impossible
                                                     : DecodeStatus::not_convertible;
}

// Sizes both arrays for the requested samples, with a negative count taken as 0. Slots for which
// no line arrives stay 0.0, so data_lines tells how many are real.
SweepDecode prepared(int samples) {
    SweepDecode result;
    const std::size_t n = samples > 0 ? std::size_t(samples) : 0;
    result.magnitude.assign(n, 0.0);
    result.phase.assign(n, 0.0);
    return result;
}

} // namespace

// An upper bound for a reply buffer: 501 samples give 501 * 32 + 64 + 4096 = 20192 bytes.
std::size_t max_reply_bytes(int samples) {
    const std::size_t lines = samples > 0 ? std::size_t(samples) : 0;
    return lines * LONGEST_DATA_LINE + LONGEST_STATUS_LINE + SPARE_BYTES;
}

// Counts become volts, are halved, and are then taken relative to CENTRE_V at 0.03 V per dB: 2048
// counts are 1.65 V, then 0.825 V, which gives -2.5 dB.
double magnitude_db(double counts) {
    return (counts * FULL_SCALE_V / ADC_COUNTS / 2 - CENTRE_V) / 0.03;
}

// Same path with a divisor of 1.5 and 0.01 V per degree: 2048 counts give 1.1 V, hence 20 degrees.
double phase_deg(double counts) {
    return (counts * FULL_SCALE_V / ADC_COUNTS / 1.5 - CENTRE_V) / 0.01;
}

SweepDecode decode_sweep(std::string_view reply, int samples, ControlStatusForm form) {
    SweepDecode result = prepared(samples);
    result.pieces = count_pieces(reply);
    if (!is_valid_utf8(reply))
        return failed(std::move(result), DecodeStatus::not_convertible, "reply is not UTF-8");
    // With 3 samples, 3 data lines and the status line make 4 pieces; 5 are refused. This must
    // come before decode_data_lines, which relies on it for its slots. A shorter reply is
    // accepted.
    if (result.pieces >= samples + 2)
        return failed(std::move(result), DecodeStatus::too_long,
                      "reply of " + std::to_string(result.pieces) + " pieces");
    std::string_view status_text;
    // The status line is not looked at when a data line has failed, so the first error is the one
    // reported.
    if (!decode_data_lines(reply, result, status_text) ||
        !decode_status_line(status_text, form, result.status_line, result.error))
        return failed(std::move(result), failed_status(result), result.error);
    if (!temperature_possible(result.status_line.temperature, result.error))
        return failed(std::move(result), DecodeStatus::impossible, result.error);
    return result;
}

SweepDecode decode_section(std::string_view reply, int samples) {
    SweepDecode result = prepared(samples);
    result.pieces = count_pieces(reply);
    if (!is_valid_utf8(reply))
        return failed(std::move(result), DecodeStatus::not_convertible, "reply is not UTF-8");
    // The same limit as in decode_sweep, written differently: pieces - 1 is the number of data
    // lines.
    if (result.pieces - 1 > samples)
        return failed(std::move(result), DecodeStatus::too_long,
                      "reply of " + std::to_string(result.pieces) + " pieces");
    std::string_view status_text;
    // The text after the last LF is dropped unread, so a data line counts once its LF has arrived.
    if (!decode_data_lines(reply, result, status_text))
        return failed(std::move(result), failed_status(result), result.error);
    return result;
}

std::vector<std::string> error_register_lines(long long error_register) {
    std::vector<std::string> lines;
    // Unsigned, so that shifting a register with the top bit set brings in zeros.
    const auto bits = static_cast<unsigned long long>(error_register);
    // Starts at bit 1, so bit 0 gives no line, and bits past the table are ignored. A register of
    // 6 yields events 1 and 2, in that order.
    for (std::size_t bit = 1; bit < Constants::ERROR_REG_EVENT.size(); ++bit)
        if ((bits >> bit) & 1U)
            lines.push_back("WARNING: MTD415T Temperature control error:  " +
                            Constants::ERROR_REG_EVENT[bit]);
    return lines;
}

std::string firmware_version_text(std::string_view reply) {
    // Strips CR and LF at the end alone; line breaks inside the answer stay.
    while (!reply.empty() && (reply.back() == '\r' || reply.back() == '\n'))
        reply.remove_suffix(1);
    return std::string(reply);
}

bool is_valid_utf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        // Replies are ASCII but for rare bytes: skip eight at a time while no high bit is set.
        while (end - p >= 8) {
            std::uint64_t word;
            // memcpy reads the eight bytes without needing p to be aligned. The mask tests the top
            // bit of each byte, so byte order does not matter.
            std::memcpy(&word, p, sizeof word);
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        unsigned int cp;
        unsigned int min;
        // The lead byte gives the number of following bytes, its own payload bits and the smallest
        // code point allowed at that length. C2 B0 starts with 2, then (2 << 6) | 0x30 = 0xB0.
        if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1Fu, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0Fu, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07u, min = 0x10000;
        } else {
            // A continuation byte without a lead, or a byte from 0xF8 up, cannot start a
            // character.
            return false;
        }
        // The lead and its extra bytes must fit in what remains, so a character cut off at the end
        // is invalid and the loop below stays inside the buffer.
        if (end - p <= extra)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[k] & 0x3Fu);
        }
        // Refuses overlong forms (C0 80 decodes to 0, below 0x80), values past the Unicode range,
        // and surrogates.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

} // namespace reply_decoder
