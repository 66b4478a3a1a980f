/*
 * Reads a medium from its two fixed names, matched exactly, or else from a number taken as ρη.
 */
#include "films/mediumText.h"

#include <cmath>

#include "base/numberText.h"

namespace films {

Result<Medium> parse_medium(const std::string& text) {
    if (text == "air")
        return Medium{};
    if (text == "water")
        return Medium{kWaterRhoEta};
    const auto value = number_text::parse(text);
    // NaN would pass the sign test, hence the isfinite check.
    if (!value || !std::isfinite(*value) || *value < 0)
        return Result<Medium>::failure(
            "--medium is air, water or the medium's ρη in kg² m⁻⁴ s⁻¹ (a number, 0 or more)");
    return Medium{*value};
}

} // namespace films
