#pragma once

#include <optional>
#include <string>

// The command lines sent to the instrument, byte for byte. Every line is ASCII text
// closed by a single LF, no CR. Numbers that cannot be written (NaN, infinity, beyond the
// 64-bit range) give no command at all rather than a line the instrument would misread.
namespace link_commands {

// Measurement sweep (single and multiscan): start and stop as shortest round-trip text with
// ".0" when that text has no point, the step truncated to an integer:
// 9988000.0;10006000.0;1
std::optional<std::string> sweep_measurement(double start, double stop, double step);

// Calibration sweep: three integers, 1000000;6000000;500
std::string sweep_calibration(long long start, long long stop, long long step);

// Temperature controller commands; values are truncated toward zero.
std::optional<std::string> set_point(double millidegrees); // T25000
std::optional<std::string> cycling_time(double value);     // C50
std::optional<std::string> p_share(double value);          // P500
std::optional<std::string> i_share(double value);          // I50
std::optional<std::string> d_share(double value);          // D300
std::string control(bool on);                              // X1 / X0
std::string firmware_query();                              // F

} // namespace link_commands
