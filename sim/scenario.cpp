/*
 * Turns the scenario's step lists into the sensor's load at time t: each list is summed by itself,
 * and an empty one adds up to 0.0.
 */
#include "scenario.h"

namespace sim {

namespace {

double sum_at(const std::vector<SettlingStep>& steps, double t) {
    double sum = 0.0;
    for (const auto& s : steps)
        sum += s.value_at(t);
    return sum;
}

} // namespace

SensorLoad Scenario::load_at(double t) const {
    SensorLoad load;
    load.mass_shift = sum_at(mass_steps, t);
    load.width_change = sum_at(dissipation_steps, t);
    load.liquid_shift = sum_at(liquid_steps, t);
    if (film)
        load.film = film->at_time(t);
    load.medium = medium;
    return load;
}

} // namespace sim
