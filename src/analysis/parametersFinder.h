#pragma once

#include <cstddef>
#include <vector>

namespace analysis {

struct ResonanceParameters {
    std::size_t index_max = 0;      // first index of the largest value
    double max = 0;                 // the largest value
    double bandwidth = 0;           // |right crossing - left crossing|, Hz
    std::size_t left_index = 0;     // where the left search stopped
    std::size_t right_index = 0;    // where the right search stopped
    double dissipation = 0;         // the bandwidth again (what becomes the dissipation)
    double resonance_frequency = 0; // axis value at index_max
    bool left_flag = false;         // the left search ran off the curve
    bool right_flag = false;        // the right search ran off the curve
};

// Bandwidth at `threshold` dB below the maximum of the fitted curve over the axis, the
// crossings taken on straight lines through the two points around each stop (extrapolated
// along the outermost two when a search runs off the curve, with a console warning). A
// flat line gives an infinite or NaN crossing, used as it comes. The overtone index does
// not change the result. Throws ValueError for mismatched lengths or fewer than 2 points.
ResonanceParameters parameters_finder(const std::vector<double>& axis,
                                      const std::vector<double>& curve, int overtone,
                                      double threshold);

} // namespace analysis
