#pragma once

#include <sys/resource.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/csvRows.h"

// A day of every-sample multiscan rows: ten million rows of about 1.5 GB, written once by the
// logging code's own row writer into a temporary folder that is removed at exit. Shared by
// the reader's and the viewer's benchmarks.
namespace big_run {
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

inline ScratchFolder& scratch() {
    static ScratchFolder folder;
    return folder;
}

// Row r of a run that started at 10:00:00 and logs every 0.6 s, as written.
inline std::string row(std::size_t r) {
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

inline void write_rows(std::ostream& out, std::size_t from, std::size_t to) {
    for (std::size_t r = from; r < to; ++r)
        out << row(r);
}

inline const std::string& big_file() {
    static const std::string path = [] {
        const std::string p = scratch().file("day_multi_.csv");
        std::ofstream out(p, std::ios::binary);
        out << csv_rows::multi_header();
        write_rows(out, 0, kRows);
        return p;
    }();
    return path;
}

inline double peak_rss_mb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

} // namespace big_run
