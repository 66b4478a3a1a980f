#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <string>

#include "base/localClock.h"
#include "common/csvRows.h"
#include "data_stats/multiscanCsv.h"
#include "data_view/dataViewWindow.h"

// The viewer on a long multiscan file: a million every-sample rows (about 190 MB), as a
// day-long run writes them. Rows come from the logging code's own row writer.

namespace {

constexpr int kRows = 1000000;

const std::string& big_file() {
    static QTemporaryDir dir;
    static const std::string path = dir.filePath("long_multi_.csv").toStdString();
    static bool written = false;
    if (!written) {
        std::ofstream out(path, std::ios::binary);
        out << csv_rows::multi_header();
        const std::tm now = local_clock::now().calendar;
        std::array<double, 5> F{}, D{};
        for (int r = 0; r < kRows; ++r) {
            for (int n = 0; n < 5; ++n) {
                F[n] = 5e6 * (2 * n + 1) - 3.0 * n * r / kRows + std::sin(r * 0.01 + n);
                D[n] = 1e-5 * (n + 1) + 1e-8 * std::cos(r * 0.013 + n);
            }
            out << csv_rows::multi_row(now, 0.6 * r, 25.0 + 0.01 * std::sin(r * 1e-3), F, D);
        }
        written = true;
    }
    return path;
}

void BM_LoadMillionRows(benchmark::State& state) {
    const std::string& path = big_file();
    for (auto _ : state) {
        auto series = multiscan_csv::load(path);
        if (!series || series->rows() != std::size_t(kRows))
            state.SkipWithError("the file did not load whole");
        benchmark::DoNotOptimize(series);
    }
}
BENCHMARK(BM_LoadMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// PLOT DATA FILE: read the file, draw ten curves of a million points, pick the legend
// corners and replot both canvases.
void BM_LoadAndPlotMillionRows(benchmark::State& state) {
    const std::string& path = big_file();
    DataViewWindow viewer;
    viewer.resize(957, 894);
    viewer.show();
    QApplication::processEvents();
    viewer.filename_csv = QString::fromStdString(path);
    for (auto _ : state) {
        viewer.update_graph();
        if (!viewer.last_error().isEmpty() || viewer.f_0.size() != std::size_t(kRows))
            state.SkipWithError("the viewer did not load the file");
    }
}
BENCHMARK(BM_LoadAndPlotMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
