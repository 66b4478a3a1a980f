#include "scenario.h"

#include <cmath>
#include <cstdlib>

namespace Sim {

double Step::valueAt(double t) const {
    if (t < at)
        return 0.0;
    if (tau <= 0.0)
        return delta;
    return delta * (1.0 - std::exp(-(t - at) / tau));
}

std::optional<Step> parseStep(const std::string& text) {
    const auto atPos = text.find('@');
    if (atPos == std::string::npos)
        return std::nullopt;
    auto number = [](const std::string& s, double& out) {
        if (s.empty())
            return false;
        char* end = nullptr;
        out = std::strtod(s.c_str(), &end);
        return end && *end == '\0' && std::isfinite(out);
    };
    Step step;
    const std::string rest = text.substr(atPos + 1);
    const auto colon = rest.find(':');
    if (!number(text.substr(0, atPos), step.delta) || !number(rest.substr(0, colon), step.at))
        return std::nullopt;
    if (colon != std::string::npos && (!number(rest.substr(colon + 1), step.tau) || step.tau < 0))
        return std::nullopt;
    return step;
}

double Scenario::frequencyShift(double t) const {
    double sum = 0.0;
    for (const auto& s : massSteps)
        sum += s.valueAt(t);
    return sum;
}

double Scenario::widthShift(double t) const {
    double sum = 0.0;
    for (const auto& s : dissipationSteps)
        sum += s.valueAt(t);
    return sum;
}

} // namespace Sim
