/*
 * Turns command text into a typed command, and numbers into the text of a reply. A line is sorted
 * by its shape: exactly two semicolons make a sweep, a lone F the firmware query, and a setting
 * letter with a number a setting. For the answer, decibels and degrees become clamped converter
 * counts, which are then written as data lines.
 */
#include "protocol.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sim {

namespace {
constexpr double kVoltsPerCount = 3.3 / 4096.0;
constexpr double kCentre = 0.9;
constexpr double kVoltsPerDb = 0.03;
constexpr double kVoltsPerDeg = 0.01;
constexpr double kMagnitudeDivider = 2.0;
constexpr double kPhaseDivider = 1.5;

// May write out even when it fails, as with 1x, so only the return value tells whether the number
// counts.
bool to_double(const std::string& text, double& out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

int to_count(double volts) {
    const long count = std::lround(volts / kVoltsPerCount);
    return int(std::clamp(count, 0L, long(kMaxCount)));
}
} // namespace

Command parse_command(const std::string& raw) {
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    Command cmd;
    if (line.empty())
        return cmd;
    cmd.type = Command::Type::unknown;
    const auto first = line.find(';');
    if (first != std::string::npos) {
        const auto second = line.find(';', first + 1);
        if (second == std::string::npos || line.find(';', second + 1) != std::string::npos)
            return cmd;
        if (to_double(line.substr(0, first), cmd.start) &&
            to_double(line.substr(first + 1, second - first - 1), cmd.stop) &&
            to_double(line.substr(second + 1), cmd.step))
            cmd.type = Command::Type::sweep;
        return cmd;
    }
    if (line == "F") {
        cmd.type = Command::Type::firmware;
        return cmd;
    }
    const char letter = line[0];
    double value = 0.0;
    if ((letter == 'T' || letter == 'C' || letter == 'P' || letter == 'I' || letter == 'D' ||
         letter == 'X') &&
        to_double(line.substr(1), value)) {
        cmd.type = Command::Type::set;
        cmd.letter = letter;
        cmd.value = long(std::trunc(value));
    }
    return cmd;
}

long sweep_points(double start, double stop, double step) {
    if (!(step > 0.0) || stop < start)
        return 0;
    // The small addend saves the last point when the division falls just short: 0.3 / 0.1 gives
    // 2.9999999999999996, which must count as 3 steps and so as 4 points.
    const double n = std::floor((stop - start) / step + 1e-9) + 1.0;
    // Compared as a double before the conversion, so a huge quotient cannot overflow long.
    return n > double(kMaxPoints) ? 0 : long(n);
}

int magnitude_count(double magnitude_db) {
    // 0 dB gives 0.9 V times 2 = 1.8 V and count 2234; from 25 dB up the result stays at 4095,
    // from -30 dB down at 0.
    return to_count((magnitude_db * kVoltsPerDb + kCentre) * kMagnitudeDivider);
}

int phase_count(double phase_deg) {
    return to_count((phase_deg * kVoltsPerDeg + kCentre) * kPhaseDivider);
}

void append_data_line(std::string& out, long magnitude, int phase, bool crlf, bool extra_field) {
    // Room for the 20 characters of the longest 64-bit number; to_chars adds no terminator, so its
    // end pointer bounds the append.
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, magnitude).ptr);
    out += ';';
    out.append(buf, std::to_chars(buf, buf + sizeof buf, phase).ptr);
    if (extra_field)
        out += ";0";
    out += crlf ? "\r\n" : "\n";
}

std::string temperature_field(double temperature) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", temperature);
    return buf;
}

std::string status_line(const std::string& temperature, const std::string& status,
                        int error_register, bool end_mark) {
    return temperature + ";" + status + ";" + std::to_string(error_register) + ";" +
           (end_mark ? "s" : "");
}

std::string flood_chunk() {
    std::string chunk;
    // Adds whole lines of 10 bytes, 410 in all, so chunks sent back to back join at a line end.
    while (chunk.size() < 4096)
        append_data_line(chunk, 2048, 2048, false, false);
    return chunk;
}

} // namespace sim
