#pragma once

#include <cstddef>
#include <vector>

#include "analysis/analysisSettings.h"
#include "analysis/parametersFinder.h"
#include "analysis/resonanceFit.h"
#include "base/constants.h"

class RingBuffer;

namespace analysis {

// Everything one sweep yields before averaging.
struct SweepAnalysis {
    std::vector<double> filtered; // magnitude minus baseline, Savitzky-Golay filtered (add1)
    std::vector<double> axis;     // spline_points frequencies from the first to the last grid value
    std::vector<double> fitted;   // the smoothing spline at spline_points sample positions
    ResonanceParameters parameters;
    double dissipation_sample = 0; // bandwidth / 1 000 000
    std::vector<double> knots;     // knot positions of the smoothing spline
    // The resonance fitted to the unsmoothed sweep, started from the threshold chain's;
    // not ok, with no failure, when the settings ask for no fit.
    ResonanceFit fit;
};

// The most positions the smoothing spline is evaluated at. Their number follows the sweep's
// span (one per hertz), so it is bounded before anything that long is made: a 200 kHz sweep,
// eleven times the widest window a plan makes.
inline constexpr int kMaxSplinePoints = 200001;

// The per-sweep chain: subtract the baseline polynomial at the grid, Savitzky-Golay filter
// (window sg_window, order SG_order), cubic smoothing spline over the sample index with
// smoothing factor spline_factor, evaluated at spline_points positions from 0 to N-1, then
// the threshold bandwidth (threshold_db, THRESHOLD_DB unless given) on the frequency axis.
// The resonance frequency is the best evaluation point's, or with PeakMethod::continuous the
// spline's maximum next to it; the bandwidth and flags do not depend on the method. Unless
// the settings ask for no fit, the resonance model is then fitted to the magnitude minus the
// baseline at the grid, unfiltered, from the threshold chain's grid maximum and bandwidth.
// N = samples must equal the lengths of grid and magnitude, and spline_points lie within 2 and
// kMaxSplinePoints (ValueError otherwise).
SweepAnalysis analyse_sweep(const std::vector<double>& coeffs, const std::vector<double>& grid,
                            int samples, const std::vector<double>& magnitude, int sg_window,
                            int spline_points, double spline_factor, int overtone = 0,
                            double threshold_db = Constants::THRESHOLD_DB,
                            const Settings& settings = {});

// num values from start to stop, both included, spaced like numpy.linspace.
std::vector<double> linspace(double start, double stop, std::size_t num);

// Sum in numpy's pairwise order, so that means agree with the reference to the last bit.
double pairwise_sum(const double* a, std::size_t n);

// Mean of the whole buffer (newest first, unfilled slots NaN) after the window-3 order-1
// Savitzky-Golay filter; NaN while the buffer has unfilled slots.
double smoothed_mean(const RingBuffer& buffer);

// The mean truncated toward zero to whole hertz. ValueError for NaN, std::overflow_error
// for an infinite mean.
double truncate_to_hertz(double mean);

} // namespace analysis
