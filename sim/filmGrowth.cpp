/*
 * Describes a film that appears on the sensor at a set time, at once or in a straight ramp. The
 * parser reads the film's three numbers and leaves the time part to the step parser; at_time then
 * gives the film as it stands at any moment.
 */
#include "filmGrowth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "optionNumber.h"
#include "settlingStep.h"

namespace sim {

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::stringstream in(text);
    for (std::string field; std::getline(in, field, separator);)
        fields.push_back(field);
    // getline yields no field after a final separator, so "1,2," would otherwise count as two
    // fields instead of three.
    if (!text.empty() && text.back() == separator)
        fields.emplace_back();
    return fields;
}

} // namespace

// Only the areal mass changes with time. With 4 from time 100 and tau 50, it is 2 at 125 and stays
// 4 from 150 on; with tau 0 it is full at once.
films::Film FilmGrowth::at_time(double t) const {
    films::Film now = film;
    if (t < at)
        now.drho_ug_cm2 = 0.0;
    else if (tau > 0.0)
        now.drho_ug_cm2 = film.drho_ug_cm2 * std::min(1.0, (t - at) / tau);
    return now;
}

Result<FilmGrowth> parse_film(const std::string& text) {
    using Parsed = Result<FilmGrowth>;
    const auto malformed = [&] {
        return Parsed::failure(
            "expected DRHO,GRHO3,PHI@T or DRHO,GRHO3,PHI@T:TAU (TAU >= 0), got '" + text + "'");
    };
    const auto at_pos = text.find('@');
    if (at_pos == std::string::npos)
        return malformed();
    const std::vector<std::string> values = split(text.substr(0, at_pos), ',');
    if (values.size() != 3)
        return malformed();
    FilmGrowth growth;
    films::Film& film = growth.film;
    if (!option_number(values[0], film.drho_ug_cm2) ||
        !option_number(values[1], film.grho3_pa_g_cm3) || !option_number(values[2], film.phi_deg))
        return malformed();
    // The time part reads as a step's, so T and TAU follow the same rules as the step options.
    const auto when = parse_step("0" + text.substr(at_pos));
    // The leading "0" stands in for a step's size: "1,2,3@100:50" is parsed as "0@100:50".
    if (!when)
        return malformed();
    growth.at = when->at;
    growth.tau = when->tau;
    if (film.drho_ug_cm2 <= 0.0 || film.grho3_pa_g_cm3 <= 0.0)
        return Parsed::failure("DRHO and GRHO3 must be positive, got '" + text + "'");
    if (film.phi_deg < 0.0 || film.phi_deg > 90.0)
        return Parsed::failure("PHI must lie within 0..90 degrees, got '" + text + "'");
    return growth;
}

} // namespace sim
