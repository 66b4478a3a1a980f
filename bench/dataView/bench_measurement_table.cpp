#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bigRun.h"
#include "data_stats/decimation.h"
#include "data_stats/measurementTable.h"

// Loading a day of every-sample multiscan rows: ten million rows of about 1.5 GB, written
// once by the logging code's own row writer into a temporary folder that is removed at exit.

namespace {

using namespace big_run;

void LoadMultiscan10M(benchmark::State& state) {
    const std::string& path = big_file();
    state.counters["file_MB"] = double(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    for (auto _ : state) {
        const auto table = measurement_table::load(path);
        if (!table || table->rows() != kRows)
            state.SkipWithError(table ? "the file did not load whole" : table.error().c_str());
        benchmark::DoNotOptimize(table);
    }
    // The process's high-water mark: run this benchmark alone for the load's own figure.
    state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(LoadMultiscan10M)->Unit(benchmark::kMillisecond)->Iterations(2);

// The table the viewer holds, loaded once for the benchmarks below.
measurement_table::Table& big_table() {
    static measurement_table::Table table = [] {
        auto t = measurement_table::load(big_file());
        return t ? std::move(t.value()) : measurement_table::Table{};
    }();
    return table;
}

// Panning a plot of the ten overtone series over relative time: each redraw asks for half
// the run on 1500 pixel columns, one hundredth of the run further on than the last.
void Decimate10MPan(benchmark::State& state) {
    const measurement_table::Table& table = big_table();
    std::vector<decimation::DecimatedSeries> series;
    for (const auto& o : table.overtones) {
        series.emplace_back(&table.time_s, &o.frequency);
        series.emplace_back(&table.time_s, &o.legacy_dissipation);
    }
    if (series.size() != 10 || table.rows() != kRows) {
        state.SkipWithError("the file did not load whole");
        return;
    }
    const double run = table.time_s.back();
    std::size_t step = 0, points = 0;
    for (auto _ : state) {
        const double from = run * 0.01 * double(step++ % 50);
        for (const auto& s : series) {
            const auto p = s.visible(from, from + run / 2, 1500);
            points += p.x.size();
            benchmark::DoNotOptimize(p);
        }
    }
    state.counters["points_per_redraw"] = double(points) / double(state.iterations());
}
BENCHMARK(Decimate10MPan)->Unit(benchmark::kMillisecond);

// A running measurement adds a thousand rows to the ten-million-row file; the viewer reads
// only them.
void AppendNewRows(benchmark::State& state) {
    measurement_table::Table& table = big_table();
    const std::string& path = big_file();
    std::size_t next = table.rows();
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::ofstream out(path, std::ios::binary | std::ios::app);
            write_rows(out, next, next + 1000);
        }
        next += 1000;
        state.ResumeTiming();
        const auto added = measurement_table::append_new_rows(table, path);
        if (!added || *added != 1000)
            state.SkipWithError(added ? "not every new row was read" : added.error().c_str());
    }
}
BENCHMARK(AppendNewRows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
