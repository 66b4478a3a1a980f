#pragma once

#include <string>

// The instrument's side of the serial protocol: reading one command line and writing the
// pieces of its replies. Pure functions, no I/O.
namespace sim {

struct Command {
    enum class Type { empty, sweep, set, firmware, unknown };
    Type type = Type::empty;
    double start = 0.0; // sweep, Hz
    double stop = 0.0;
    double step = 0.0;
    char letter = 0; // Set: T, C, P, I, D or X
    long value = 0;  // Set: the number, truncated toward zero
};

// One line as received, without its LF; a trailing CR is ignored.
Command parse_command(const std::string& line);

// Points of a sweep from start to stop inclusive; 0 when the numbers make no sweep.
long sweep_points(double start, double stop, double step);

// The 12-bit converter: 3.3 V over 4096 counts. The gain/phase detector puts out 0.9 V at
// 0 dB and 0 degrees with 30 mV/dB and 10 mV/degree; the board divides the magnitude
// voltage by 2 and the phase voltage by 1.5 before the converter. These invert the
// host's conversion and round to whole counts within 0..4095.
int magnitude_count(double magnitude_db);
int phase_count(double phase_deg);

constexpr int kMaxCount = 4095;
// Longest sweep the simulator answers, a guard against a mistyped step.
constexpr long kMaxPoints = 1000001;

// Counts beyond 12 bits are written as given: the impossible-reading fault sends them.
void append_data_line(std::string& out, long magnitude, int phase, bool crlf, bool extra_field);

// The sensor temperature as the instrument writes it, with two decimals.
std::string temperature_field(double temperature);

// "temperature;status;register;" and, unless left out, the end mark "s". No LF follows.
std::string status_line(const std::string& temperature, const std::string& status,
                        int error_register, bool end_mark);

// Data lines the flood fault sends over and over: no end mark in them.
std::string flood_chunk();

} // namespace sim
