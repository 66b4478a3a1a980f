#pragma once

#include <optional>
#include <vector>

#include "crystalModel.h"
#include "filmGrowth.h"
#include "settlingStep.h"

// The scenario clock: what happens to the sensor over time (scenario seconds).
namespace sim {

struct Scenario {
    std::vector<SettlingStep> mass_steps;        // fundamental frequency shift, Hz
    std::vector<SettlingStep> dissipation_steps; // fundamental bandwidth change, Hz
    std::vector<SettlingStep> liquid_steps;      // fundamental shift by a liquid, Hz
    std::optional<FilmGrowth> film;              // one viscoelastic film, if any
    films::Medium medium;                        // the liquid over the sensor all along; 0: air
    double ambient = 23.0;                       // room temperature at t = 0, degrees Celsius
    double drift_per_minute = 0.0;               // room temperature drift, K per minute

    // Every step's part reached by time t, summed per kind, with the film as grown by then.
    SensorLoad load_at(double t) const;
    double ambient_at(double t) const { return ambient + drift_per_minute * t / 60.0; }
};

} // namespace sim
