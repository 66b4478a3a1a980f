#pragma once

#include <QString>

#include "base/result.h"
#include "films/filmModel.h"

namespace cli {

// Water at 20 °C: ρ 998.2 kg/m³ times η 1.002 mPa·s.
inline constexpr double kWaterRhoEta = 998.2 * 1.002e-3;

// The text of a --medium option: "air", "water" or the medium's ρη in kg² m⁻⁴ s⁻¹.
Result<films::Medium> parse_medium(const QString& text);

} // namespace cli
