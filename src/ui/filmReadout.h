#pragma once

#include <QString>

#include "control/liveShifts.h"

// The Shifts view's film line, from the film the newest shifts give: its dρ, |G*₃|ρ and φ with
// their SDs, the Sauerbrey mass of a thin film, or why there is no film, after the solution
// and the medium it was solved with.
namespace film_readout {

// "air", "water", or the medium's ρη.
QString medium_name(const films::Medium& medium);
// A value and its SD at the value's power of ten, `decimals` places: "2.00·10⁷ ± 0.01·10⁷",
// "2.00·10⁷ ± <0.01·10⁷" for an SD below the last place; the SD left out when it is not a
// number, "—" for a value that is not one.
QString scaled(double value, double sd, int decimals);
// The whole line: "Film (3:5,3, air): dρ … µg/cm²   |G*₃|ρ … Pa·g/cm³   φ …°", "Film: —"
// before any shifts.
QString text(const LiveShifts::Film& film);

} // namespace film_readout
