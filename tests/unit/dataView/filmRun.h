#pragma once

#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>

#include "dataView/handCsv.h"
#include "dataView/handSweeps.h"
#include "films/filmModel.h"

// A run on a 5 MHz crystal, overtones 1, 3 and 5, that grows a soft film in two steps, made by
// the forward model: its measurement CSV, its per-sweep results file and its metadata (the
// crystal and a marker just before each step).
//
// Cycle k (0 to 89) sweeps overtone n at k + n / 10 s. Until 30 s the crystal is bare; from 30 s
// it carries film A (dρ 25 µg/cm²), from 60 s film B (dρ 50 µg/cm²), both |G*₃|ρ 2e7 Pa·g/cm³
// and φ 30° (d/λ₃ about 0.025 and 0.05), under `medium`. Every sweep scatters by about 0.05 n Hz
// in f_n and 0.02 n Hz in Γ_n, so the step finder sees a noise to scale by.
namespace film_run {

inline constexpr double kF0 = 5e6;
inline const films::Film kFilmA{25, 2e7, 30};
inline const films::Film kFilmB{50, 2e7, 30};
inline constexpr double kFilmAFrom = 30, kFilmBFrom = 60, kEnd = 90;

inline std::complex<double> shift(int n, double t, const films::Medium& medium) {
    if (t < kFilmAFrom)
        return 0;
    return films::film_shift(n, t < kFilmBFrom ? kFilmA : kFilmB, medium, kF0);
}

// Writes "<stem>.csv", "<stem>.sweeps.csv" and "<stem>.json"; returns the CSV's path.
inline std::string write(const std::string& stem, const films::Medium& medium = {}) {
    using hand_csv::number;
    std::string sweeps = hand_sweeps::sweeps_header();
    std::string csv = hand_csv::multi_header();
    for (int k = 0; k < int(kEnd); ++k) {
        std::array<double, 5> f{}, d{};
        for (int i = 0; i < 3; ++i) {
            const int n = 2 * i + 1;
            const double t = k + n / 10.0;
            const std::complex<double> s = shift(n, t, medium);
            const double fn = n * kF0 + s.real() + 0.05 * n * std::sin(2.7 * k + n);
            const double gn = 100.0 * n + s.imag() + 0.02 * n * std::cos(1.3 * k + n);
            char clock[64];
            std::snprintf(clock, sizeof clock, "2026-12-16T10:%02d:%02d.%03d+01:00", int(t) / 60,
                          int(t) % 60, int(std::lround((t - int(t)) * 1000)));
            sweeps += number(t) + "," + clock + "," + std::to_string(n) + "," + number(fn) +
                      ",0.05," + number(gn) + ",0.02," + number(2 * gn / fn * 1e6) + ",25,1,1.0," +
                      number(fn) + "," + number(2 * gn) + "\n";
            f[std::size_t(i)] = fn;
            d[std::size_t(i)] = 2 * gn / fn;
        }
        char clock[16];
        std::snprintf(clock, sizeof clock, "10:%02d:%02d", k / 60, k % 60);
        csv += hand_csv::multi_row(clock, k + 0.5, 25, f, d, 3);
    }
    hand_csv::write(stem + ".sweeps.csv", sweeps);
    hand_csv::write(stem + ".csv", csv);
    hand_csv::write(stem + ".json", R"({"crystal": {"nominal_frequency_hz": 5000000},
        "events": [{"time_s": 29.5, "label": "film A"}, {"time_s": 59.5, "label": "film B"}]})");
    return stem + ".csv";
}

} // namespace film_run
