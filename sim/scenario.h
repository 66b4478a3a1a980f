#pragma once

#include <optional>
#include <string>
#include <vector>

// The scenario clock: what happens to the sensor over time (scenario seconds).
namespace Sim {

// A change of size delta that begins at time at and settles exponentially with time
// constant tau (tau = 0: at once), the way adsorption on a sensor surface usually looks.
struct Step {
    double delta = 0.0;
    double at = 0.0;
    double tau = 0.0;

    double valueAt(double t) const;
};

// Parses "DELTA@T" or "DELTA@T:TAU".
std::optional<Step> parseStep(const std::string& text);

struct Scenario {
    std::vector<Step> massSteps;        // fundamental frequency shift, Hz
    std::vector<Step> dissipationSteps; // fundamental bandwidth change, Hz
    double ambient = 23.0;              // room temperature at t = 0, degrees Celsius
    double driftPerMinute = 0.0;        // room temperature drift, K per minute

    double frequencyShift(double t) const;
    double widthShift(double t) const;
    double ambientAt(double t) const { return ambient + driftPerMinute * t / 60.0; }
};

} // namespace Sim
