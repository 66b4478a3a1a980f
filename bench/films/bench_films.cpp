#include <benchmark/benchmark.h>

#include "films/filmSolve.h"

#include <complex>
#include <random>
#include <vector>

// One film result per row of shifts, as a run's results file gives them: the film
// (50 µg/cm², |G*_3|ρ 2e7 Pa·g/cm³, φ 30°) at overtones 3, 5 and 7 with 0.1 Hz of noise, in
// air (argument 0) or under water (1). A run of 100,000 rows must take under 10 s.
namespace {

constexpr double kF0 = 5e6;
constexpr double kSd = 0.1;
constexpr int kRows = 1024;

films::Medium medium_of(const benchmark::State& state) {
    return state.range(0) == 0 ? films::Medium{} : films::Medium{998.2 * 1.002e-3};
}

std::vector<std::vector<films::OvertoneShift>> noisy_rows(const films::Medium& medium) {
    const films::Film film{50, 2e7, 30};
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, kSd);
    std::vector<std::vector<films::OvertoneShift>> rows(kRows);
    for (auto& row : rows) {
        for (int n : {3, 5, 7}) {
            const std::complex<double> s = films::film_shift(n, film, medium, kF0);
            row.push_back({n, s.real() + noise(random), kSd, s.imag() + noise(random), kSd});
        }
    }
    return rows;
}

template <class Solver> void run_rows(benchmark::State& state, Solver solver) {
    const films::Medium medium = medium_of(state);
    const auto rows = noisy_rows(medium);
    std::size_t row = 0, undetermined = 0;
    for (auto _ : state) {
        const films::FilmResult r = solver(rows[row++ % kRows], medium);
        undetermined += r.modulus_determined ? 0 : 1;
        benchmark::DoNotOptimize(r);
    }
    state.counters["undetermined"] = double(undetermined);
    state.counters["s_per_100k_rows"] = benchmark::Counter(
        1e-5, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_solve_film_353(benchmark::State& state) {
    run_rows(state, [](const auto& shifts, const films::Medium& medium) {
        return films::solve_film(shifts, {3, 5, 3}, medium, kF0);
    });
}
BENCHMARK(BM_solve_film_353)->Arg(0)->Arg(1)->ArgNames({"water"})->Unit(benchmark::kMicrosecond);

void BM_fit_film(benchmark::State& state) {
    run_rows(state, [](const auto& shifts, const films::Medium& medium) {
        return films::fit_film(shifts, medium, kF0);
    });
}
BENCHMARK(BM_fit_film)->Arg(0)->Arg(1)->ArgNames({"water"})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
