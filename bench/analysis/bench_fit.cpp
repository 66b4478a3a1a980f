#include <benchmark/benchmark.h>

#include "analysis/resonanceFit.h"
#include "fitSweep.h"

// One resonance fit of the simulator-like sweep: the instrument's 18001 points, or 501 points
// over the same window. bench/analysis/fit_scipy.py times SciPy on the same sweeps.
namespace {

void BM_fit_resonance(benchmark::State& state) {
    const fit_sweep::Sweep s = fit_sweep::make(int(state.range(0)));
    analysis::ResonanceFit fit;
    for (auto _ : state) {
        fit = analysis::fit_resonance(s.frequencies, s.magnitude_db, s.start);
        benchmark::DoNotOptimize(fit);
    }
    if (!fit.ok)
        state.SkipWithError(analysis::failure_text(fit.failure));
    state.counters["iterations"] = fit.iterations;
    state.counters["f0_minus_truth_Hz"] = fit.frequency - fit_sweep::kCentre;
    state.counters["gamma_Hz"] = fit.gamma;
}
BENCHMARK(BM_fit_resonance)
    ->Arg(501)
    ->Arg(18001)
    ->ArgNames({"points"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
