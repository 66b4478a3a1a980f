#pragma once

#include <string>
#include <vector>

#include "base/result.h"

// The per-sweep results file written beside a measurement CSV: one row per analysed sweep and
// overtone, with the fitted resonance and the threshold chain's values of that sweep. No Qt.
namespace sweeps_table {

// The header the file must carry, exactly.
const std::string& header();

// One overtone's rows in file order. fit_ok is 1 where the fit converged; elsewhere the fit
// columns read NaN.
struct OvertoneSeries {
    int n = 1;
    std::vector<double> time_s, f_hz, f_sd_hz, gamma_hz, gamma_sd_hz, d_ppm, temperature_c,
        chi2_dof, threshold_f_hz, threshold_width_hz;
    std::vector<char> fit_ok;
    std::vector<std::string> clock_time; // as written
    std::size_t rows() const { return time_s.size(); }
};

struct Table {
    std::vector<OvertoneSeries> overtones;       // by rising n
    const OvertoneSeries* overtone(int n) const; // nullptr when the file has no row of n
};

// "<csv path without .csv>.sweeps.csv"
std::string path_beside(const std::string& csv_path);

// Whether the file name ends in ".sweeps.csv".
bool is_sweeps_file(const std::string& path);

// The measurement CSV a per-sweep results file belongs to: path_beside turned back.
std::string csv_path_of(const std::string& sweeps_path);

// The whole file; a missing or empty file, another header, an overtone that is not 1, 3, 5, 7
// or 9 or a field that is not a number is an error in words a user can act on. A row still
// being appended (no line end yet) is left out.
Result<Table> load(const std::string& path);

} // namespace sweeps_table
