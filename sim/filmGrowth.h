#pragma once

#include <string>

#include "base/result.h"
#include "films/filmModel.h"

namespace sim {

// A viscoelastic film that appears on the sensor from time at: its areal mass grows linearly
// to the film's dρ over tau seconds (tau = 0: at once) while |G*_3|ρ and φ stay as given.
struct FilmGrowth {
    films::Film film;
    double at = 0.0;
    double tau = 0.0;

    // The film on the sensor at time t; dρ = 0 before it starts.
    films::Film at_time(double t) const;
};

// Parses "DRHO,GRHO3,PHI@T" or "DRHO,GRHO3,PHI@T:TAU" (µg/cm², Pa·g/cm³, degrees, seconds);
// the error says what is wrong, without the option's name.
Result<FilmGrowth> parse_film(const std::string& text);

} // namespace sim
