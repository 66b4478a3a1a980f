#pragma once

#include <optional>
#include <string>
#include <string_view>

// The number forms the system writes and reads in its files and messages.
namespace number_text {

// Shortest decimal text that reads back as the same double: fixed notation for decimal
// exponents -4 to 15, else "e" with a sign and at least two exponent digits; whole numbers
// get ".0"; "nan", "inf", "-inf".
std::string shortest(double value);

// The C form %.18e (1.000000000000000000e+07); "nan", "inf", "-inf" for the others.
std::string exponent(double value);

// The value truncated toward zero as a decimal integer; nothing for NaN, infinity or a
// value beyond the 64-bit range.
std::optional<std::string> integer(double value);

// Reads one decimal number in any form (integer, fixed point, exponent, optional sign,
// "nan", "inf"); surrounding blanks are allowed, anything else is not.
std::optional<double> parse(std::string_view text);

} // namespace number_text
