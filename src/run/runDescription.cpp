/*
 * Derives a run's overtone count, name and averaging interval from the stored choices on each
 * call, so they cannot disagree with the fields.
 */
#include "run/runDescription.h"

#include <algorithm>

namespace run {

int Description::crystal_overtones() const {
    return int(std::min<std::size_t>(calibrated_peaks.size(), 5));
}

std::string Description::overtone_name() const {
    return !multiscan() && !sweeps.empty() ? sweeps.front().name : std::string();
}

std::optional<int> Description::averaging_interval() const {
    if (multiscan() && sampling_time.value_or(-1) > 0)
        return sampling_time;
    return std::nullopt;
}

} // namespace run
