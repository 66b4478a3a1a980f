/*
 * Finds the peak of a fitted curve and its width at a level `threshold` below the maximum. Two
 * searches walk outward from the peak to the first point not above that level, and a straight line
 * at each stop gives the crossing between grid points.
 */
#include "analysis/parametersFinder.h"

#include <cmath>
#include <stdexcept>

#include "analysis/analysisErrors.h"
#include "base/console.h"

namespace analysis {

namespace {

// First index of the largest value; a NaN counts as the largest, like numpy's argmax.
std::size_t first_argmax(const std::vector<double>& s) {
    std::size_t best = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Comparisons with NaN are false, so without this test a NaN would be passed over.
        if (std::isnan(s[i]))
            return i;
        if (s[i] > s[best])
            best = i;
    }
    return best;
}

} // namespace

ResonanceParameters parameters_finder(const std::vector<double>& axis,
                                      const std::vector<double>& curve, int /*overtone*/,
                                      double threshold) {
    const std::size_t m = curve.size();
    if (axis.size() != m)
        throw ValueError("parameters_finder: axis and curve differ in length");
    if (m < 2)
        throw ValueError("parameters_finder needs at least two points");
    ResonanceParameters r;
    r.index_max = first_argmax(curve);
    r.max = curve[r.index_max];
    const double level = r.max - threshold;

    std::size_t i = r.index_max;
    while (curve[i] > level) {
        if (i < 1) {
            console("WARNING: Left value not found");
            r.left_flag = true;
            break;
        }
        --i;
    }
    r.left_index = i;
    // With a non-positive threshold a search can stop at the last point with no neighbour.
    if (i + 1 >= m)
        throw std::out_of_range("parameters_finder: no point right of the left stop");
    // With axis 100, 101, 102, curve 0, 10, 4 and threshold 3, the level is 7: the left line gives
    // 100.7, the right one 101.5, and the bandwidth is 0.8.
    const double a_left = (curve[i + 1] - curve[i]) / (axis[i + 1] - axis[i]);
    const double b_left = curve[i] - axis[i] * a_left;
    const double f_left = (level - b_left) / a_left;

    i = r.index_max;
    // The search restarts from the peak, not from the left stop.
    while (curve[i] > level) {
        if (i >= m - 1) {
            console("WARNING: Right value not found");
            r.right_flag = true;
            break;
        }
        ++i;
    }
    r.right_index = i;
    // The right search can stop at index 0 only when the peak is there and is not above the level.
    if (i < 1)
        throw std::out_of_range("parameters_finder: no point left of the right stop");
    const double a_right = (curve[i - 1] - curve[i]) / (axis[i - 1] - axis[i]);
    const double b_right = curve[i] - axis[i] * a_right;
    const double f_right = (level - b_right) / a_right;

    r.bandwidth = std::fabs(f_right - f_left);
    r.dissipation = r.bandwidth;
    r.resonance_frequency = axis[r.index_max];
    return r;
}

} // namespace analysis
