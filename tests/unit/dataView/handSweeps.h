#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "dataView/handCsv.h"

// A run with its per-sweep results file, written by hand with round values: a pure damping
// step on a 5 MHz crystal, overtones 1, 3 and 5.
//
// Cycle k (0 to 8) sweeps overtone n at 2k + n / 4 s. Each fitted f_n sits 0.5 Hz below
// n * 5 MHz in even cycles and 0.5 Hz above in odd ones (mean n * 5 MHz over any two cycles,
// neighbouring sweeps 1 Hz apart). From cycle 4 (8 s) on, the fitted Γ_n grows from 100 n to
// 100 n + 50 Hz: ΔΓ_n = 50 Hz, ΔD_n = 20 / n ppm, Δf_n = 0. The threshold chain sees it as a
// frequency step of 4 n Hz and a 0.3-dB width W_n that goes from 0.6 to 0.5 of the full
// width 2Γ_n: ΔW_n = 50 - 20 n Hz. The 3rd overtone's fit fails in cycle 8 (16.75 s).
// The CSV beside holds the threshold values once a cycle, at 2k + 1 s.
namespace hand_sweeps {

inline bool after_step(int cycle) {
    return cycle >= 4;
}

inline double fitted_f(int n, int cycle) {
    return n * 5e6 + (cycle % 2 ? 0.5 : -0.5);
}

inline double fitted_gamma(int n, int cycle) {
    return 100.0 * n + (after_step(cycle) ? 50 : 0);
}

inline double threshold_f(int n, int cycle) {
    return n * 5e6 + (after_step(cycle) ? 4.0 * n : 0);
}

inline double threshold_width(int n, int cycle) {
    return 2 * fitted_gamma(n, cycle) * (after_step(cycle) ? 0.5 : 0.6);
}

inline std::string sweeps_header() {
    return "time_s,clock_time,overtone,f_hz,f_sd_hz,gamma_hz,gamma_sd_hz,d_ppm,temperature_c,"
           "fit_ok,chi2_dof,threshold_f_hz,threshold_width_hz\n";
}

// Writes "<stem>.sweeps.csv" and, unless told not to, "<stem>.csv"; returns the CSV's path.
inline std::string damping_step_5MHz(const std::string& stem, bool with_csv = true) {
    using hand_csv::number;
    std::string sweeps = sweeps_header();
    std::string csv = hand_csv::multi_header();
    for (int k = 0; k < 9; ++k) {
        std::array<double, 5> f{}, d{};
        for (int i = 0; i < 3; ++i) {
            const int n = 2 * i + 1;
            const double t = 2 * k + n / 4.0;
            char clock[64];
            std::snprintf(clock, sizeof clock, "2026-12-16T10:00:%02d.%03d+01:00", int(t),
                          int(std::lround((t - int(t)) * 1000)));
            const bool ok = !(n == 3 && k == 8);
            const double fk = fitted_f(n, k), gk = fitted_gamma(n, k);
            sweeps += number(t) + "," + clock + "," + std::to_string(n) + "," +
                      (ok ? number(fk) : "nan") + ",0.1," + (ok ? number(gk) : "nan") + ",0.2," +
                      (ok ? number(2 * gk / fk * 1e6) : "nan") + "," + number(25 + 0.1 * k) + "," +
                      (ok ? "1" : "0") + ",1.5," + number(threshold_f(n, k)) + "," +
                      number(threshold_width(n, k)) + "\n";
            f[std::size_t(i)] = threshold_f(n, k);
            d[std::size_t(i)] = threshold_width(n, k) / 1e6;
        }
        char clock[16];
        std::snprintf(clock, sizeof clock, "10:00:%02d", 2 * k + 1);
        csv += hand_csv::multi_row(clock, 2 * k + 1, 25 + 0.1 * k, f, d, 3);
    }
    hand_csv::write(stem + ".sweeps.csv", sweeps);
    if (with_csv)
        hand_csv::write(stem + ".csv", csv);
    return stem + ".csv";
}

} // namespace hand_sweeps
