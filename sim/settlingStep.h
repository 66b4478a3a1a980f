#pragma once

#include <optional>
#include <string>

namespace sim {

// A change of size delta that begins at time at and settles exponentially with time
// constant tau (tau = 0: at once), the way adsorption on a sensor surface usually looks.
struct SettlingStep {
    double delta = 0.0;
    double at = 0.0;
    double tau = 0.0;

    double value_at(double t) const;
};

// Parses "DELTA@T" or "DELTA@T:TAU" (TAU not negative), the form every step option takes.
std::optional<SettlingStep> parse_step(const std::string& text);

} // namespace sim
