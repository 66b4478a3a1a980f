/*
 * Finds local peaks in calibration curves and removes their polynomial baseline. strict_peaks
 * needs the largest neighbour on either side of each point; it gets the left one from
 * max_of_previous and the right one by running the same function over the reversed data. FindPeak
 * applies this to magnitude and phase separately, so its two peak lists can differ in length.
 */
#include "analysis/findPeak.h"

#include <cmath>
#include <limits>

#include "analysis/analysisErrors.h"
#include "analysis/polyfit.h"

namespace analysis {

namespace {

// For every i the largest key among the d positions before it (-inf when there are none),
// by a monotone queue of candidate indices: each index enters and leaves once.
std::vector<double> max_of_previous(const std::vector<double>& key, std::size_t d) {
    const std::size_t n = key.size();
    std::vector<double> out(n);
    std::vector<std::size_t> queue(n);
    std::size_t head = 0, tail = 0; // queue[head, tail): indices with falling keys
    for (std::size_t i = 0; i < n; ++i) {
        // Drops indices more than d behind: with d = 2 and i = 5, index 2 leaves and 3 stays.
        while (head < tail && queue[head] + d < i)
            ++head;
        // Read before i is queued, so a point is never compared with itself. Keys 1, 3, 2 with d =
        // 2 give -inf, 1, 3.
        out[i] = head < tail ? key[queue[head]] : -std::numeric_limits<double>::infinity();
        // An older key that is no larger can never be the maximum again, because the newer one
        // stays in the window longer.
        while (head < tail && key[queue[tail - 1]] <= key[i])
            --tail;
        queue[tail++] = i;
    }
    return out;
}

} // namespace

std::vector<std::size_t> strict_peaks(const std::vector<double>& y, long d) {
    // Also keeps a negative width from turning into a huge one in the cast to size_t below.
    if (d < 1)
        throw ValueError("peak half-width must be at least 1");
    const std::size_t n = y.size();
    std::vector<std::size_t> peaks;
    if (n < 3)
        return peaks;
    // NaN compares false with everything, so it must block like an infinite neighbour.
    std::vector<double> key(n);
    for (std::size_t i = 0; i < n; ++i)
        key[i] = std::isnan(y[i]) ? std::numeric_limits<double>::infinity() : y[i];
    const std::size_t width = std::size_t(d);
    const std::vector<double> left = max_of_previous(key, width);
    std::vector<double> reversed(key.rbegin(), key.rend());
    const std::vector<double> right_reversed = max_of_previous(reversed, width);
    // The first and last points are never peaks, and near the ends the window is simply shorter.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double v = y[i];
        // Point i sits at n - 1 - i in the reversed data. Both comparisons are strict, so a
        // plateau such as 1, 2, 2, 1 gives no peak. A NaN fails them as v and, through its
        // infinite key, blocks its neighbours within d.
        if (v > left[i] && v > right_reversed[n - 1 - i])
            peaks.push_back(i);
    }
    return peaks;
}

CalibrationPeaks FindPeak(const std::vector<double>& grid, const std::vector<double>& magnitude,
                          const std::vector<double>& phase, long d) {
    if (grid.size() != magnitude.size() || grid.size() != phase.size())
        throw ValueError("FindPeak: grid, magnitude and phase differ in length");
    CalibrationPeaks out;
    for (std::size_t i : strict_peaks(magnitude, d)) {
        out.magnitude_frequencies.push_back(grid[i]);
        out.magnitude_values.push_back(magnitude[i]);
    }
    for (std::size_t i : strict_peaks(phase, d)) {
        out.phase_frequencies.push_back(grid[i]);
        out.phase_values.push_back(phase[i]);
    }
    return out;
}

CalibrationCorrection calibration_baseline_correction(const std::vector<double>& grid,
                                                      const std::vector<double>& magnitude,
                                                      const std::vector<double>& phase) {
    const std::vector<const std::vector<double>*> columns{&magnitude, &phase};
    // One call fits both columns over the same grid; the coefficients come back in column order,
    // magnitude first.
    const std::vector<std::vector<double>> coeffs = polyfit(grid, columns, baseline_degree);
    // Starts from copies, so the caller's curves stay as they were.
    CalibrationCorrection out{magnitude, phase};
    for (std::size_t i = 0; i < grid.size(); ++i) {
        out.magnitude[i] -= polyval(coeffs[0], grid[i]);
        out.phase[i] -= polyval(coeffs[1], grid[i]);
    }
    return out;
}

} // namespace analysis
