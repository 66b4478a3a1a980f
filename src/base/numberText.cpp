/*
 * Converts doubles to text and back. The writers first let special answer for NaN and the
 * infinities, so their digit handling sees finite values alone; shortest then rearranges the
 * digits of the scientific form, while exponent keeps that form at a fixed length. parse works the
 * other way: it strips blanks and a sign, reads the rest and accepts it only if nothing is left
 * over.
 */
#include "base/numberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace number_text {

namespace {

std::optional<std::string> special(double value) {
    if (std::isnan(value))
        return std::string("nan");
    if (std::isinf(value))
        return std::string(value < 0 ? "-inf" : "inf");
    return std::nullopt;
}

} // namespace

std::string shortest(double value) {
    if (auto s = special(value))
        return *s;
    char buf[64];
    // Without a precision, to_chars gives the fewest digits that read back as the same double.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);

    // sci is "[-]d[.ddd]e±XX": split into sign, significant digits and exponent.
    const std::size_t epos = sci.find('e');
    // The text after 'e' carries its sign, so atoi yields -3 for "e-03" and 7 for "e+07".
    const int exp10 = std::atoi(sci.c_str() + epos + 1);
    if (exp10 < -4 || exp10 > 15)
        return sci;

    std::size_t pos = 0;
    std::string sign;
    if (sci[0] == '-') {
        sign = "-";
        pos = 1;
    }
    std::string digits;
    for (std::size_t i = pos; i < epos; ++i)
        if (sci[i] != '.')
            digits += sci[i];

    std::string out;
    if (exp10 < 0) {
        // 1.5e-03 has digits "15" and exponent -3, so two zeros follow the point: 0.0015.
        out = "0." + std::string(std::size_t(-exp10 - 1), '0') + digits;
    } else if (std::size_t(exp10) + 1 >= digits.size()) {
        // The digits end at or before the units place and are padded with zeros: 1.2e+03 becomes
        // 1200.0.
        out = digits + std::string(std::size_t(exp10) + 1 - digits.size(), '0') + ".0";
    } else {
        // The point falls inside the digits: 1.25e+01 becomes 12.5.
        out =
            digits.substr(0, std::size_t(exp10) + 1) + "." + digits.substr(std::size_t(exp10) + 1);
    }
    return sign + out;
}

std::string exponent(double value) {
    if (auto s = special(value))
        return *s;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 18);
    return std::string(buf, res.ptr);
}

std::optional<std::string> integer(double value) {
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!std::isfinite(value) || std::fabs(value) >= 9223372036854775808.0)
        return std::nullopt;
    // The range check has to come first, since casting a value that does not fit is undefined;
    // -2.7 gives "-2".
    return std::to_string(static_cast<long long>(std::trunc(value)));
}

std::optional<double> parse(std::string_view text) {
    auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;

    // from_chars accepts a leading '-' but no '+', so the sign is taken off here and put back at
    // the end.
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
        // A second sign ("+-1") is not a number.
        if (text.empty() || text.front() == '+' || text.front() == '-')
            return std::nullopt;
    }
    double value = 0.0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity and underflow as zero, as C's strtod does.
        value = std::strtod(std::string(text).c_str(), nullptr);
    } else if (res.ec != std::errc()) {
        return std::nullopt;
    }
    // Reading stops at the first character that cannot belong to the number, so "12,5" stops at
    // the comma and is refused as a whole.
    if (res.ptr != text.data() + text.size())
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace number_text
