// Number text: whatever parses must print back, in both written forms, as the same value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/numberText.h"

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

void round_trip(double value) {
    const auto shortest = number_text::parse(number_text::shortest(value));
    require(shortest && same(*shortest, value));
    const auto exponent = number_text::parse(number_text::exponent(value));
    // %.18e carries 19 significant digits: enough to read back every double exactly.
    require(exponent && same(*exponent, value));
    const auto integer = number_text::integer(value);
    if (integer) {
        const auto back = number_text::parse(*integer);
        require(back && *back == std::trunc(value));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto value = number_text::parse(text))
        round_trip(*value);
    // Every bit pattern of a double, whatever the text was.
    if (size >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        round_trip(raw);
    }
    return 0;
}
