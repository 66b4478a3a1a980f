/*
 * Picks a sweep's overtone in one pass over the list, by distance from the sweep's middle.
 */
#include "sweepWindow.h"

#include <cmath>

namespace sim {

std::optional<OvertoneResonance> covered_overtone(double start, double stop,
                                                  const std::vector<OvertoneResonance>& overtones) {
    // A downward sweep counts by its absolute span; exactly 1 MHz still passes.
    if (std::fabs(stop - start) > kWindowSpanMax)
        return std::nullopt;
    const double middle = (start + stop) / 2.0;
    const OvertoneResonance* nearest = nullptr;
    // Of two equally distant overtones the earlier one stays.
    for (const auto& o : overtones)
        if (!nearest || std::fabs(o.frequency - middle) < std::fabs(nearest->frequency - middle))
            nearest = &o;
    if (!nearest)
        return std::nullopt;
    return *nearest;
}

} // namespace sim
