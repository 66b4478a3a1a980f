#pragma once

#include <string>

// The instrument's side of the serial protocol: reading one command line and writing the
// pieces of its replies. Pure functions, no I/O.
namespace Sim {

struct Command {
    enum class Type { Empty, Sweep, Set, Firmware, Unknown };
    Type type = Type::Empty;
    double start = 0.0; // sweep, Hz
    double stop = 0.0;
    double step = 0.0;
    char letter = 0; // Set: T, C, P, I, D or X
    long value = 0;  // Set: the number, truncated toward zero
};

// One line as received, without its LF; a trailing CR is ignored.
Command parseCommand(const std::string& line);

// Points of a sweep from start to stop inclusive; 0 when the numbers make no sweep.
long sweepPoints(double start, double stop, double step);

// The 12-bit converter: 3.3 V over 4096 counts. The gain/phase detector puts out 0.9 V at
// 0 dB and 0 degrees with 30 mV/dB and 10 mV/degree; the board divides the magnitude
// voltage by 2 and the phase voltage by 1.5 before the converter. These invert the
// host's conversion and round to whole counts within 0..4095.
int magnitudeCount(double magnitudeDb);
int phaseCount(double phaseDeg);
double magnitudeDbOf(double count);
double phaseDegOf(double count);

constexpr int kMaxCount = 4095;
// Longest sweep the simulator answers, a guard against a mistyped step.
constexpr long kMaxPoints = 1000001;

void appendDataLine(std::string& out, int magnitude, int phase, bool crlf, bool extraField);

// "temperature;status;register;" and, unless left out, the end mark "s". No LF follows.
std::string statusLine(double temperature, const std::string& status, int errorRegister,
                       bool endMark);

} // namespace Sim
