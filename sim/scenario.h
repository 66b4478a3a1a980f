#pragma once

#include <optional>
#include <string>
#include <vector>

// The scenario clock: what happens to the sensor over time (scenario seconds).
namespace sim {

// A change of size delta that begins at time at and settles exponentially with time
// constant tau (tau = 0: at once), the way adsorption on a sensor surface usually looks.
struct SettlingStep {
    double delta = 0.0;
    double at = 0.0;
    double tau = 0.0;

    double value_at(double t) const;
};

// Parses "DELTA@T" or "DELTA@T:TAU".
std::optional<SettlingStep> parse_step(const std::string& text);

struct Scenario {
    std::vector<SettlingStep> mass_steps;        // fundamental frequency shift, Hz
    std::vector<SettlingStep> dissipation_steps; // fundamental bandwidth change, Hz
    double ambient = 23.0;                       // room temperature at t = 0, degrees Celsius
    double drift_per_minute = 0.0;               // room temperature drift, K per minute

    double frequency_shift(double t) const;
    double width_shift(double t) const;
    double ambient_at(double t) const { return ambient + drift_per_minute * t / 60.0; }
};

} // namespace sim
