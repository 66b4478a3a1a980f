#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace analysis {

struct Spline;

// How the resonance frequency is read off the fitted curve: the best of its evaluation
// points (grid, quantised to the axis step), or the smoothing spline's own maximum between
// them (continuous).
enum class PeakMethod { grid, continuous };

// "grid" or "continuous", as the command line, the run metadata and the archive spell it.
inline const char* peak_method_name(PeakMethod method) {
    return method == PeakMethod::continuous ? "continuous" : "grid";
}

// The method a text names; nothing for any other text.
inline std::optional<PeakMethod> peak_method_from_text(const std::string& text) {
    if (text == "grid")
        return PeakMethod::grid;
    if (text == "continuous")
        return PeakMethod::continuous;
    return std::nullopt;
}

// The sample position of the spline's highest local maximum within [low, high]: on each
// cubic piece that overlaps the range the derivative is a quadratic, whose roots are exact;
// a root counts where the second derivative is negative. Nothing when no piece has one there.
std::optional<double> continuous_peak(const Spline& spline, double low, double high);

// The resonance frequency at the spline's maximum next to the best evaluation point
// `index_max` of `fitted` (spline values at `axis.size()` positions spread evenly over
// sample positions 0 .. samples-1, `axis` their frequencies), mapped from sample position to
// frequency as the axis is. The grid frequency axis[index_max] when the spline has no
// maximum between the neighbouring evaluation points that is at least as high as the best.
double continuous_resonance(const Spline& spline, const std::vector<double>& axis,
                            const std::vector<double>& fitted, std::size_t index_max,
                            std::size_t samples);

} // namespace analysis
