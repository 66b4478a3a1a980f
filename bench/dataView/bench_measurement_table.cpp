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

#include "common/csvRows.h"
#include "data_view/decimation.h"
#include "data_view/measurementTable.h"

// Loading a day of every-sample multiscan rows: ten million rows of about 1.5 GB, written
// once by the logging code's own row writer into a temporary folder that is removed at exit.

namespace {

constexpr std::size_t kRows = 10000000;

// A folder of its own under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX");
        if (::mkdtemp(pattern.data()))
            _path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!_path.empty())
            std::filesystem::remove_all(_path, ignored);
    }
    std::string file(const std::string& name) const { return (_path / name).string(); }

private:
    std::filesystem::path _path;
};

ScratchFolder& scratch() {
    static ScratchFolder folder;
    return folder;
}

// Row r of a run that started at 10:00:00 and logs every 0.6 s, as written.
std::string row(std::size_t r) {
    const std::time_t start = 1797328800; // 2026-12-15 10:00:00 as a wall-clock reading
    const std::time_t at = start + std::time_t(0.6 * double(r));
    std::tm clock{};
    ::gmtime_r(&at, &clock);
    std::array<double, 5> f{}, d{};
    for (int n = 0; n < 5; ++n) {
        f[n] = 5e6 * (2 * n + 1) - 3.0 * n * double(r) / kRows + std::sin(double(r) * 0.01 + n);
        d[n] = csv_rows::rounded(1e-5 * (n + 1) + 1e-8 * std::cos(double(r) * 0.013 + n), 12);
    }
    return csv_rows::multi_row(clock, 0.6 * double(r), 25.0 + 0.01 * std::sin(double(r) * 1e-3), f,
                               d);
}

void write_rows(std::ostream& out, std::size_t from, std::size_t to) {
    for (std::size_t r = from; r < to; ++r)
        out << row(r);
}

const std::string& big_file() {
    static const std::string path = [] {
        const std::string p = scratch().file("day_multi_.csv");
        std::ofstream out(p, std::ios::binary);
        out << csv_rows::multi_header();
        write_rows(out, 0, kRows);
        return p;
    }();
    return path;
}

double peak_rss_mb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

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
    std::vector<decimation::Series> series;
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
