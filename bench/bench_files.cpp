/*
 * Times the text-file layer at instrument sizes: reading a calibration sweep back from disk, and
 * writing sweeps of 18001 and 100001 rows. Each benchmark fills its own temporary folder and
 * builds its data before the timed loop, so only the file call is measured.
 */
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>

#include "base/constants.h"
#include "common/fileStorage.h"
#include "common/instrumentFiles.h"

// Reading the 100001-row calibration file starts every measurement run.
static void BM_ReadCalibrationFile(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // phase is sized from mag, declared just before it, so all three columns have equal length.
    std::vector<double> mag(Constants::calibration_readFREQ.size()), phase(mag.size());
    for (std::size_t i = 0; i < mag.size(); ++i) {
        mag[i] = -20.0 + std::sin(double(i) * 1e-3);
        phase[i] = 45.0 * std::cos(double(i) * 1e-4);
    }
    // The read below spells this name out with .txt, so the two must change together.
    FileStorage::TXT_sweeps_save("Calibration_5MHz", folder, Constants::calibration_readFREQ, mag,
                                 phase);
    for (auto _ : state) {
        auto sweep = instrument_files::read_calibration_sweep(folder + "/Calibration_5MHz.txt");
        benchmark::DoNotOptimize(sweep);
    }
}
BENCHMARK(BM_ReadCalibrationFile)->Unit(benchmark::kMillisecond);

// Writing a calibration file happens once per calibration; a sweep file once per sweep.
static void BM_WriteSweepFile(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::size_t n = std::size_t(state.range(0));
    // Only the frequency differs between rows: with n = 18001 it runs from 10000000 to 10018000.
    std::vector<double> f(n), m(n, -12.345678), p(n, 33.3);
    for (std::size_t i = 0; i < n; ++i)
        f[i] = 1e7 + double(i);
    for (auto _ : state)
        FileStorage::TXT_sweeps_save(1, folder, f, m, p);
}
BENCHMARK(BM_WriteSweepFile)->Arg(18001)->Arg(100001)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
