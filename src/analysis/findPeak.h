#pragma once

#include <cstddef>
#include <vector>

namespace analysis {

// Indices i where y[i] is strictly greater than every value at i-d .. i-1 and i+1 .. i+d,
// positions beyond an end counting as that end's value (so the end points are never peaks);
// NaN is never a peak and blocks its neighbours. Linear in y.size() whatever d.
// Throws ValueError for d < 1.
std::vector<std::size_t> strict_peaks(const std::vector<double>& y, long d);

struct CalibrationPeaks {
    std::vector<double> magnitude_frequencies; // rising
    std::vector<double> magnitude_values;
    std::vector<double> phase_frequencies;
    std::vector<double> phase_values;
};

// Peak detection of the calibration sweep on the uncorrected magnitude and phase.
CalibrationPeaks FindPeak(const std::vector<double>& grid, const std::vector<double>& magnitude,
                          const std::vector<double>& phase, long d);

struct CalibrationCorrection {
    std::vector<double> magnitude; // magnitude minus its degree-8 fit
    std::vector<double> phase;     // phase minus its degree-8 fit
};

// The calibration's baseline step: degree-8 fits of magnitude and phase over the grid
// (one shared decomposition) and the differences.
CalibrationCorrection calibration_baseline_correction(const std::vector<double>& grid,
                                                      const std::vector<double>& magnitude,
                                                      const std::vector<double>& phase);

} // namespace analysis
