/*
 * Turns values into the text lines the instrument reads. The functions share two number formats,
 * and an empty optional from either one passes through to the caller in place of a line.
 */
#include "device/linkCommands.h"

#include "base/numberText.h"

#include <cmath>

namespace link_commands {

namespace {

constexpr char LF = '\n';

std::optional<std::string> measurement_number(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    std::string text = number_text::shortest(value);
    // 9988000 becomes "9988000.0", while 9988000.5 already has its point and stays as it is.
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

// 'T' with 25000.7 gives "T25000" and LF, since the fraction is cut off, not rounded.
std::optional<std::string> letter_command(char letter, double value) {
    const auto number = number_text::integer(value);
    if (!number)
        return std::nullopt;
    return letter + *number + LF;
}

} // namespace

std::optional<std::string> sweep_measurement(double start, double stop, double step) {
    const auto a = measurement_number(start);
    const auto b = measurement_number(stop);
    const auto s = number_text::integer(step);
    // One unusable number drops the whole line; a sweep is not sent with a field left out.
    if (!a || !b || !s)
        return std::nullopt;
    return *a + ";" + *b + ";" + *s + LF;
}

// Integers always have a text form, so no optional is needed here.
std::string sweep_calibration(long long start, long long stop, long long step) {
    return std::to_string(start) + ";" + std::to_string(stop) + ";" + std::to_string(step) + LF;
}

std::optional<std::string> set_point(double millidegrees) {
    return letter_command('T', millidegrees);
}
std::optional<std::string> cycling_time(double value) {
    return letter_command('C', value);
}
std::optional<std::string> p_share(double value) {
    return letter_command('P', value);
}
std::optional<std::string> i_share(double value) {
    return letter_command('I', value);
}
std::optional<std::string> d_share(double value) {
    return letter_command('D', value);
}
std::string control(bool on) {
    return on ? "X1\n" : "X0\n";
}
std::string firmware_query() {
    return "F\n";
}

} // namespace link_commands
