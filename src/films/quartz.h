#pragma once

namespace films {

// Acoustic impedance of AT-cut quartz, √(ρq μq) with ρq = 2648 kg m⁻³ and μq = 2.947e10 Pa: the
// value most QCM-D analysis software uses, so results compare across tools.
inline constexpr double kZq = 8.84e6; // kg m⁻² s⁻¹

} // namespace films
