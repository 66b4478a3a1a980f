/*
 * Words the refusal of a sweep: the header's inline checks decide, and the messages set the
 * offending values beside the same constants, so changed limits show up in both.
 */
#include "base/sweepLimits.h"

#include "base/numberText.h"

namespace sweep_limits {

std::optional<std::string> points_fault(long long points) {
    if (points_fit(points))
        return std::nullopt;
    return std::to_string(points) + " readings, where a sweep has " + std::to_string(kMinPoints) +
           " to " + std::to_string(kMaxPoints);
}

std::optional<std::string> span_fault(double start, double stop) {
    if (span_fits(start, stop))
        return std::nullopt;
    using number_text::shortest;
    // shortest spells out NaN and infinity, so a start or stop that is not finite stays readable
    // in the message.
    return "a sweep from " + shortest(start) + " to " + shortest(stop) +
           " Hz, where a sweep lies below " + shortest(kMaxFrequencyHz) + " Hz and spans at most " +
           shortest(kMaxSpanHz) + " Hz";
}

} // namespace sweep_limits
