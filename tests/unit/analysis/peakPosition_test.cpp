/*
 * Checks the refinement that moves a resonance from the best evaluation point to the maximum of
 * the fitted spline between that point's neighbours. The first two tests build splines from curves
 * whose maximum is known and hand continuous_resonance the index of the best grid point. The last
 * runs the sweep chain with both methods and then feeds the same sweep to both averaging classes.
 * Two scales meet throughout: the spline is defined over sample positions starting at 0, while the
 * axis and the results are in hertz.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/measurementAnalysis.h"
#include "analysis/peakPosition.h"
#include "analysis/smoothingSpline.h"
#include "analysis/sweepAnalysis.h"
#include "syntheticSweeps.h"

using namespace analysis;

namespace {

// A spline that interpolates a cubic is that cubic, so its maximum is known exactly:
// y = 1 - (x - c)^2 + skew (x - c)^3 peaks at c (its minimum lies 2 / (3 skew) beyond).
struct KnownPeak {
    const char* name;
    double centre; // sample position of the maximum
    // At 0.02 the minimum lies 33.3 samples above the centre and at -0.03 it lies 22.2 below it,
    // so positions 0 to 10 hold a single turning point.
    double skew;
    std::size_t points; // evaluation points over sample positions 0..10
};

// Over the 1000 Hz span 21 points give steps of 50 Hz, 11 give 100 Hz and 16 give 66.7 Hz. The
// knot at 5.0 lies 500 Hz in, which is 7.5 steps of 66.7 Hz, so there the grid misses by half a
// step, the most it can.
const KnownPeak kKnownPeaks[] = {
    {"between evaluation points", 3.37, 0.0, 21},
    {"skewed, between evaluation points", 6.81, 0.02, 11},
    {"on a knot between evaluation points", 5.0, -0.03, 16},
    {"on an evaluation point", 4.5, 0.01, 21},
};

TEST(ContinuousPeak, LandsOnTheMaximumOfAKnownCubic) {
    constexpr std::size_t samples = 11;
    const double first_hz = 9999000.0, last_hz = 10000000.0; // 100 Hz per sample
    for (const KnownPeak& c : kKnownPeaks) {
        SCOPED_TRACE(c.name);
        std::vector<double> x(samples), y(samples);
        for (std::size_t i = 0; i < samples; ++i) {
            x[i] = double(i);
            const double d = x[i] - c.centre;
            y[i] = 1.0 - d * d + c.skew * d * d * d;
        }
        // Smoothing 0 makes the spline pass through the samples; with more, its maximum could
        // leave the known centre.
        const Spline spline = smoothing_spline(x, y, 0.0);
        const std::vector<double> at = linspace(0.0, double(samples - 1), c.points);
        const std::vector<double> fitted = spline_evaluate(spline, at);
        const std::vector<double> axis = linspace(first_hz, last_hz, c.points);
        const ResonanceParameters grid = parameters_finder(axis, fitted, 0, 0.3);

        // Centre 3.37 gives 9999337 Hz, while the nearest 50 Hz evaluation point is 9999350 Hz.
        const double expected = first_hz + c.centre * 100.0;
        const double found = continuous_resonance(spline, axis, fitted, grid.index_max, samples);
        EXPECT_NEAR(found, expected, 1e-6);
        // The grid is off wherever the maximum falls between its points.
        const double step = axis[1] - axis[0];
        EXPECT_LE(std::fabs(grid.resonance_frequency - expected), step / 2 + 1e-9);
        // The remainder is the signed distance to the nearest evaluation point: -13 Hz for centre
        // 3.37, but 0 for 4.5, where the grid has no error to show.
        if (std::fabs(std::remainder(c.centre * 100.0, step)) > 1.0) {
            EXPECT_GT(std::fabs(grid.resonance_frequency - expected), 1.0);
        }
    }
}

// With no maximum between the best point's neighbours (the curve peaks at an end) the grid
// frequency stands.
TEST(ContinuousPeak, FallsBackToTheGridAtAnEnd) {
    for (const double slope : {1.0, -1.0}) {
        SCOPED_TRACE(slope);
        std::vector<double> x(11), y(11);
        for (std::size_t i = 0; i < x.size(); ++i) {
            x[i] = double(i);
            // The derivative, 1 + 0.02x or -1 + 0.02x, keeps its sign from 0 to 10, so the highest
            // value is at position 10 or 0.
            y[i] = slope * x[i] + 0.01 * x[i] * x[i];
        }
        const Spline spline = smoothing_spline(x, y, 0.0);
        const std::vector<double> fitted = spline_evaluate(spline, linspace(0.0, 10.0, 21));
        const std::vector<double> axis = linspace(100.0, 200.0, 21);
        const std::size_t best = slope > 0 ? 20 : 0;
        EXPECT_EQ(continuous_resonance(spline, axis, fitted, best, 11), axis[best]);
        // An evaluation step is 0.5 samples here, so these bounds are the last and the first
        // interval, and the search within them must come back empty.
        EXPECT_FALSE(continuous_peak(spline, slope > 0 ? 9.5 : 0.0, slope > 0 ? 10.0 : 0.5));
    }
}

TEST(ContinuousPeak, MethodNamesReadBackAndNothingElseIsAMethod) {
    for (const PeakMethod m : {PeakMethod::grid, PeakMethod::continuous})
        EXPECT_EQ(peak_method_from_text(peak_method_name(m)), m);
    // Matching is exact: a capital, a trailing blank or an empty text gives no method.
    for (const char* text : {"", "Grid", "spline", "continuous "})
        EXPECT_FALSE(peak_method_from_text(text)) << text;
}

// On a noisy sweep the continuous method moves only the resonance, by less than one step of
// the evaluation axis; the averaging classes pass the method on to the chain.
TEST(ContinuousPeak, OnANoisySweepOnlyTheResonanceMoves) {
    constexpr int n = 2001;
    const synthetic::Sweep s = synthetic::measurement_sweep(5, 0.5, n);
    const std::vector<double> coeffs = {0.0};
    testing::internal::CaptureStdout();
    const SweepAnalysis grid = analyse_sweep(coeffs, s.grid, n, s.magnitude, 51, n, 1.0);
    const SweepAnalysis cont =
        analyse_sweep(coeffs, s.grid, n, s.magnitude, 51, n, 1.0, 0, Constants::THRESHOLD_DB,
                      Settings{PeakMethod::continuous});
    // GoogleTest allows one stdout capture at a time, so this one has to end before the next
    // begins.
    testing::internal::GetCapturedStdout();
    const ResonanceParameters &g = grid.parameters, &c = cont.parameters;
    EXPECT_EQ(cont.fitted, grid.fitted);
    EXPECT_EQ(c.index_max, g.index_max);
    EXPECT_EQ(c.bandwidth, g.bandwidth);
    EXPECT_EQ(cont.dissipation_sample, grid.dissipation_sample);
    EXPECT_EQ(c.left_flag, g.left_flag);
    EXPECT_EQ(c.right_flag, g.right_flag);
    const double step = grid.axis[1] - grid.axis[0];
    EXPECT_NE(c.resonance_frequency, g.resonance_frequency);
    EXPECT_LT(std::fabs(c.resonance_frequency - g.resonance_frequency), step);

    // The averaging classes need a sink, but the result is read from freq_res_current, so whatever
    // they put is dropped.
    struct NoSink : ResultSink {
        void add1(const std::vector<double>&) override {}
        void add2(const std::vector<double>&) override {}
        void add3(const StampValuePair&) override {}
        void add4(const StampValuePair&) override {}
        void add5(const StampValuePair&) override {}
        void add_F_multi(const MultiValues&) override {}
        void add_D_multi(const MultiValues&) override {}
        void add_A_multi(const MultiCurves&) override {}
        void add_P_multi(const MultiCurves&) override {}
        void add_fit(const SweepFitResult&) override {}
    } sink;
    const auto clock = [] { return 0.0; };
    SingleMeasurementAnalysis single(sink, clock);
    single.set_settings({PeakMethod::continuous});
    MultiscanAnalysis multi(sink, clock);
    multi.set_settings({PeakMethod::continuous});
    testing::internal::CaptureStdout();
    single.elaborate(0, coeffs, s.grid, n, s.magnitude, s.phase, 25.0, 51, n, 1.0);
    multi.elaborate_multi(0, 1, coeffs, s.grid, n, s.magnitude, s.phase, 25.0, 51, n, 1.0);
    testing::internal::GetCapturedStdout();
    // Sweep 0 falls in the warm-up, when the tracked frequency is the sweep's own maximum and not
    // yet a truncated mean, so it must equal the direct call's value exactly.
    EXPECT_EQ(single.freq_res_current(), c.resonance_frequency);
    EXPECT_EQ(multi.freq_res_current(1), c.resonance_frequency);
}

} // namespace
