/*
 * Times the analysis routines on synthetic sweeps that are built once and shared by all
 * benchmarks. The two sweep benchmarks take an argument that picks the quiet or the noisy sweep
 * and report the knot count beside the time, so cost can be read against spline size. The two
 * calibration benchmarks overlap on purpose of comparison: one corrects the baseline and searches
 * for peaks, the other only searches.
 */
#include <benchmark/benchmark.h>

#include <numeric>

#include "analysis/findPeak.h"
#include "analysis/polyfit.h"
#include "analysis/savitzkyGolay.h"
#include "analysis/smoothingSpline.h"
#include "analysis/sweepAnalysis.h"
#include "base/constants.h"
#include "syntheticSweeps.h"

// Inputs are the synthetic sweeps of the tests: a 5 MHz calibration (100001 points) and an
// 18001-point fundamental sweep with little noise (few knots) or much noise (~400 knots).
namespace {

struct Inputs {
    synthetic::Sweep calibration = synthetic::calibration_sweep(5, 501);
    // Uses calibration, so it must stay declared after it: members are initialised in declaration
    // order.
    std::vector<double> coeffs = analysis::baseline_coeffs(calibration.grid, calibration.magnitude);
    synthetic::Sweep few = synthetic::measurement_sweep(7, 0.5);
    synthetic::Sweep many = synthetic::measurement_sweep(11, 4.0);
};

// Built on the first call and kept until the program ends. Every benchmark reaches it before its
// loop, which keeps the construction out of the timings.
const Inputs& inputs() {
    static const Inputs in;
    return in;
}

const synthetic::Sweep& sweep_of(const benchmark::State& state) {
    return state.range(0) == 0 ? inputs().few : inputs().many;
}

void BM_SweepChain(benchmark::State& state) {
    const synthetic::Sweep& s = sweep_of(state);
    const int n = int(s.grid.size());
    std::size_t knots = 0;
    for (auto _ : state) {
        // The threshold chain alone, so its timings stay comparable with the earlier ones.
        const analysis::SweepAnalysis a = analysis::analyse_sweep(
            inputs().coeffs, s.grid, n, s.magnitude, Constants::SG_WINDOW_SIZE, n,
            Constants::SPLINE_FACTOR, 0, Constants::THRESHOLD_DB,
            {analysis::PeakMethod::grid, analysis::FitModel::none});
        // The input never changes, so the value left by the last iteration holds for all of them.
        knots = a.knots.size();
        benchmark::DoNotOptimize(a.parameters.bandwidth);
    }
    state.counters["knots"] = double(knots);
}
BENCHMARK(BM_SweepChain)->Arg(0)->Arg(1)->ArgNames({"many_knots"})->Unit(benchmark::kMillisecond);

void BM_SplineAlone(benchmark::State& state) {
    const synthetic::Sweep& s = sweep_of(state);
    std::vector<double> corrected(s.grid.size());
    for (std::size_t i = 0; i < corrected.size(); ++i)
        corrected[i] = s.magnitude[i] - analysis::polyval(inputs().coeffs, s.grid[i]);
    // Preparation stays outside the loop. The window is a literal, so a change to
    // Constants::SG_WINDOW_SIZE does not reach this benchmark.
    const std::vector<double> y = analysis::savitzky_golay(corrected, 51, 3);
    std::vector<double> x(y.size());
    // The spline runs over sample indices, not hertz: 18001 points give x from 0 to 18000.
    std::iota(x.begin(), x.end(), 0.0);
    std::size_t knots = 0;
    for (auto _ : state) {
        const analysis::Spline sp = analysis::smoothing_spline(x, y, 1.0);
        knots = sp.t.size();
        benchmark::DoNotOptimize(sp.c.data());
    }
    state.counters["knots"] = double(knots);
}
BENCHMARK(BM_SplineAlone)->Arg(0)->Arg(1)->ArgNames({"many_knots"})->Unit(benchmark::kMillisecond);

// Two degree-8 fits over 100001 points (one shared decomposition), the corrected curves and
// peak detection on magnitude and phase.
void BM_CalibrationPostProcessing(benchmark::State& state) {
    const synthetic::Sweep& c = inputs().calibration;
    for (auto _ : state) {
        const analysis::CalibrationCorrection corrected =
            analysis::calibration_baseline_correction(c.grid, c.magnitude, c.phase);
        // The search reads the raw curves, not the corrected ones, so it does not depend on the
        // step above.
        const analysis::CalibrationPeaks peaks =
            analysis::FindPeak(c.grid, c.magnitude, c.phase, Constants::dist5);
        benchmark::DoNotOptimize(corrected.magnitude.data());
        benchmark::DoNotOptimize(peaks.magnitude_frequencies.data());
    }
}
BENCHMARK(BM_CalibrationPostProcessing)->Unit(benchmark::kMillisecond);

// Makes the same search call as the benchmark above; the difference between their times is roughly
// the cost of the baseline correction.
void BM_FindPeak(benchmark::State& state) {
    const synthetic::Sweep& c = inputs().calibration;
    for (auto _ : state) {
        const analysis::CalibrationPeaks peaks =
            analysis::FindPeak(c.grid, c.magnitude, c.phase, Constants::dist5);
        benchmark::DoNotOptimize(peaks.magnitude_frequencies.data());
    }
}
BENCHMARK(BM_FindPeak)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
