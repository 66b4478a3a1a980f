/*
 * Turns one raw sweep into a resonance reading, and supplies the numeric helpers for averaging
 * such readings. The sweep chain runs strictly in order: baseline subtraction feeds the filter,
 * the filter feeds the spline, and the spline's values feed the threshold search, whose grid
 * maximum and bandwidth then start the optional model fit. The model fit goes back to the
 * unfiltered corrected magnitudes. Nothing is kept between calls; input that fails a check ends in
 * an exception, not a partial result.
 */
#include "analysis/sweepAnalysis.h"

#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>

#include "analysis/analysisErrors.h"
#include "analysis/peakPosition.h"
#include "analysis/polyfit.h"
#include "analysis/savitzkyGolay.h"
#include "analysis/smoothingSpline.h"
#include "base/constants.h"
#include "base/ringBuffer.h"

namespace analysis {

// Each value is computed from its index instead of by repeated addition, so rounding errors do not
// build up. For 0 to 10 with num 5, div is 4 and step 2.5, giving 0, 2.5, 5, 7.5, 10.
std::vector<double> linspace(double start, double stop, std::size_t num) {
    std::vector<double> out(num);
    if (num == 0)
        return out;
    if (num == 1) {
        out[0] = start;
        return out;
    }
    const double div = double(num - 1);
    const double step = (stop - start) / div;
    for (std::size_t i = 0; i < num; ++i)
        out[i] = double(i) * step + start;
    // The product above can round to just beside stop, so the end is set exactly.
    out[num - 1] = stop;
    return out;
}

// The order of additions decides the last bits of the result, so regrouping any of them changes
// it.
double pairwise_sum(const double* a, std::size_t n) {
    if (n < 8) {
        double res = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            res += a[i];
        return res;
    }
    if (n <= 128) {
        double r[8];
        for (int j = 0; j < 8; ++j)
            r[j] = a[j];
        std::size_t i = 8;
        // Stops at the last full group of eight: for n = 20 the lanes take 16 values and the loop
        // below adds the other 4.
        for (; i < n - (n % 8); i += 8)
            for (int j = 0; j < 8; ++j)
                r[j] += a[i + std::size_t(j)];
        double res = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
        for (; i < n; ++i)
            res += a[i];
        return res;
    }
    std::size_t half = n / 2;
    // Keeps the left part a multiple of eight: n = 200 splits into 96 and 104, not 100 and 100.
    half -= half % 8;
    return pairwise_sum(a, half) + pairwise_sum(a + half, n - half);
}

double smoothed_mean(const RingBuffer& buffer) {
    const std::vector<double> filtered = savitzky_golay(
        buffer.get_all(), Constants::SG_window_environment, Constants::SG_order_environment);
    return pairwise_sum(filtered.data(), filtered.size()) / double(filtered.size());
}

double truncate_to_hertz(double mean) {
    if (std::isnan(mean))
        throw ValueError("cannot convert float NaN to integer");
    if (std::isinf(mean))
        throw std::overflow_error("cannot convert float infinity to integer");
    return std::trunc(mean);
}

SweepAnalysis analyse_sweep(const std::vector<double>& coeffs, const std::vector<double>& grid,
                            int samples, const std::vector<double>& magnitude, int sg_window,
                            int spline_points, double spline_factor, int overtone,
                            double threshold_db, const Settings& settings) {
    if (grid.size() != magnitude.size())
        throw ValueError("sweep grid and magnitude differ in length");
    if (samples < 0 || std::size_t(samples) != magnitude.size())
        throw ValueError("samples differs from the sweep length");
    if (spline_points < 2)
        throw ValueError("spline points must be at least 2");
    if (spline_points > kMaxSplinePoints)
        throw ValueError("the sweep is too wide for the smoothing spline: " +
                         std::to_string(spline_points) + " points, where it takes at most " +
                         std::to_string(kMaxSplinePoints) + " (one per hertz)");
    const std::size_t n = magnitude.size();

    std::vector<double> corrected(n);
    for (std::size_t i = 0; i < n; ++i)
        corrected[i] = magnitude[i] - polyval(coeffs, grid[i]);

    SweepAnalysis out;
    out.filtered = savitzky_golay(corrected, sg_window, Constants::SG_order);

    // The spline runs over sample numbers, not hertz, so spline_factor acts independently of the
    // frequency spacing.
    std::vector<double> index(n);
    std::iota(index.begin(), index.end(), 0.0);
    const Spline spline = smoothing_spline(index, out.filtered, spline_factor);
    out.knots = spline.t;
    // Positions and axis have the same count, so fitted[i] belongs to axis[i] as long as the grid
    // is evenly spaced. The spline has already rejected sweeps of three points or fewer, so n - 1
    // cannot wrap here.
    out.fitted = spline_evaluate(spline, linspace(0.0, double(n - 1), std::size_t(spline_points)));
    out.axis = linspace(grid.front(), grid.back(), std::size_t(spline_points));

    out.parameters = parameters_finder(out.axis, out.fitted, overtone, threshold_db);
    // Only the frequency is replaced; index_max still names the grid maximum, which the fit below
    // relies on.
    if (settings.peak_method == PeakMethod::continuous)
        out.parameters.resonance_frequency =
            continuous_resonance(spline, out.axis, out.fitted, out.parameters.index_max, n);
    out.dissipation_sample = out.parameters.dissipation / 1000000.0;
    // The fit starts from the grid's maximum whatever the peak position, so its result does
    // not depend on how the threshold chain reads its resonance.
    if (settings.resonance_fit == FitModel::lorentzian)
        out.fit = fit_resonance(
            grid, corrected,
            {out.axis[out.parameters.index_max], out.parameters.bandwidth, threshold_db});
    return out;
}

} // namespace analysis
