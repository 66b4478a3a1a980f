/*
 * Turns the text of a medium option into a films::Medium, from a fixed name or a number.
 */
#include "mediumOption.h"

#include <cmath>

#include "base/numberText.h"

namespace cli {

Result<films::Medium> parse_medium(const QString& text) {
    if (text == "air")
        return films::Medium{};
    if (text == "water")
        return films::Medium{kWaterRhoEta};
    const auto value = number_text::parse(text.toStdString());
    // Infinity and NaN are refused even if they parse; 0 is accepted, -0.5 is not.
    if (!value || !std::isfinite(*value) || *value < 0)
        return Result<films::Medium>::failure(
            "--medium is air, water or the medium's ρη in kg² m⁻⁴ s⁻¹ (a number, 0 or more)");
    return films::Medium{*value};
}

} // namespace cli
