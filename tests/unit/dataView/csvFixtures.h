#pragma once

#include <array>
#include <cmath>
#include <fstream>
#include <string>

#include "base/constants.h"
#include "common/fileStorage.h"

// Measurement files as the logging code writes them, into logged_data of the working
// directory; each returns the file's path.
namespace csv_fixtures {

inline const double nan = std::nan("");

// Every-sample 5 MHz run: six rows at 0.5 s, 1.5 s, ... 5.5 s. Overtone n has the frequency
// shifts (n + 1) * {0, 2, 1, 4, 3, 6} Hz and the dissipation shifts (n + 1) * {0 .. 5} ppm.
// With a gap row, the 3rd overtone (series 1) has no value in that row, as after one garbled
// reply: the writer leaves that pair's two fields empty.
inline std::string every_sample_5MHz(const std::string& name = "every_multi_", int gap_row = -1) {
    const double f[] = {0, 2, 1, 4, 3, 6};
    for (int r = 0; r < 6; ++r) {
        std::array<double, 5> F{}, D{};
        for (int n = 0; n < 5; ++n) {
            F[n] = 5000000.0 * (2 * n + 1) + (n + 1) * f[r];
            D[n] = 1e-5 + (n + 1) * r * 1e-6;
        }
        if (r == gap_row)
            F[1] = D[1] = 0;
        FileStorage::CSVsave_Multi(name, Constants::csv_export_path, 0.5 + r, 25.1, F, D);
    }
    return Constants::csv_export_path + "/" + name + ".csv";
}

inline std::string gap_in_middle_5MHz() {
    return every_sample_5MHz("gap_multi_", 2);
}

// Every-sample 10 MHz run: no 7th and 9th overtone, so each row lacks their four fields.
inline std::string short_rows_10MHz() {
    for (int r = 0; r < 4; ++r) {
        const std::array<double, 5> F = {10000000.0 + r, 30000000.0 + 2 * r, 50000000.0 + 3 * r, 0,
                                         0};
        const std::array<double, 5> D = {2e-6, 3e-6 + r * 1e-6, 4e-6, 0, 0};
        FileStorage::CSVsave_Multi("short_multi_", Constants::csv_export_path, 1.25 * r, 25.0, F, D,
                                   3);
    }
    return Constants::csv_export_path + "/short_multi_.csv";
}

// Averaged (30 s) rows: the 5th overtone's average is nan in the first row, the 9th in all.
inline std::string averaged_with_nan() {
    const double t[] = {31, 62, 93, 124};
    for (int r = 0; r < 4; ++r) {
        const std::array<double, 5> F = {5000000.0 - r, 15000000.0 - 2 * r,
                                         r == 0 ? nan : 25000000.0 + 10 * r, 35000000.0, nan};
        const std::array<double, 5> D = {1e-5, 1e-5, r == 0 ? nan : 2e-5 + r * 1e-6, 1e-5, nan};
        FileStorage::CSVsave_Multi("averaged_multi_", Constants::csv_export_path, t[r], 24.9, F, D);
    }
    return Constants::csv_export_path + "/averaged_multi_.csv";
}

inline void append_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

} // namespace csv_fixtures
