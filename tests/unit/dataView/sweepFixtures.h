#pragma once

#include <QDir>

#include <functional>
#include <string>
#include <vector>

#include "base/constants.h"
#include "common/fileStorage.h"
#include "common/instrumentFiles.h"
#include "common/numberTable.h"

// The files the sweep tool reads, written by the instrument-file writers into "Velmora" of
// the working directory.
namespace sweep_fixtures {

inline void write_peaks(const std::vector<double>& peaks) {
    QDir().mkpath(QString::fromStdString(Constants::csv_calibration_export_path));
    instrument_files::write_frequencies_file(peaks, Constants::cvs_peakfrequencies_path);
}

// A calibration sweep over 1..51 MHz whose magnitude is `level` dB everywhere, so the
// baseline it gives is that constant.
inline void write_calibration(const std::string& path, double level) {
    std::vector<double> f, m, p;
    for (int i = 0; i <= 100; ++i) {
        f.push_back(1e6 + i * 5e5);
        m.push_back(level);
        p.push_back(0);
    }
    number_table_text::write_atomically(path, number_table_text::exponent_rows({&f, &m, &p}));
}

// Overtone `index`'s sweep: `points` frequencies from f0 in 1 Hz steps, amplitude shape(k).
inline void write_sweep(int index, double f0, int points, const std::function<double(int)>& shape) {
    std::vector<double> f, a, p;
    for (int k = 0; k < points; ++k) {
        f.push_back(f0 + k);
        a.push_back(shape(k));
        p.push_back(0);
    }
    FileStorage::TXT_sweeps_save(2 * index + 1, "Velmora/sweep_data", f, a, p);
}

} // namespace sweep_fixtures
