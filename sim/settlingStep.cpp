/*
 * Evaluates exponentially settling steps and reads them from option text, giving no step when a
 * part is malformed.
 */
#include "settlingStep.h"

#include <cmath>
#include <cstdlib>

namespace sim {

double SettlingStep::value_at(double t) const {
    if (t < at)
        return 0.0;
    // Kept apart from the formula below, which would divide by zero.
    if (tau <= 0.0)
        return delta;
    // With delta -100 and tau 10, ten seconds after the start gives about -63.2.
    return delta * (1.0 - std::exp(-(t - at) / tau));
}

std::optional<SettlingStep> parse_step(const std::string& text) {
    const auto at_pos = text.find('@');
    if (at_pos == std::string::npos)
        return std::nullopt;
    auto number = [](const std::string& s, double& out) {
        if (s.empty())
            return false;
        char* end = nullptr;
        out = std::strtod(s.c_str(), &end);
        return end && *end == '\0' && std::isfinite(out);
    };
    SettlingStep step;
    const std::string rest = text.substr(at_pos + 1);
    // Without a colon this is npos, and the substr below takes the whole rest.
    const auto colon = rest.find(':');
    if (!number(text.substr(0, at_pos), step.delta) || !number(rest.substr(0, colon), step.at))
        return std::nullopt;
    if (colon != std::string::npos && (!number(rest.substr(colon + 1), step.tau) || step.tau < 0))
        return std::nullopt;
    return step;
}

} // namespace sim
