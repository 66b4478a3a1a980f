#pragma once

#include <cmath>
#include <vector>

#include "analysis/resonanceFit.h"
#include "analysis/resonanceModel.h"
#include "syntheticSweeps.h"

// The sweep the fit is timed on, in C++ here and in SciPy by fit_scipy.py, which draws the same
// doubles: the simulator's 3rd overtone of a 5 MHz crystal in air (centre, width and height as
// sim/crystalModel.cpp makes them: Q 8000, 5 dB·n^-0.3) on the instrument's window 12 kHz below
// and 6 kHz above the whole-hertz centre, with 0.02 dB of the tests' splitmix64 noise.
namespace fit_sweep {

constexpr double kCentre = 3 * 4999500.0 * (1 + 2e-4);
const double kWidth = std::sqrt(3.0) * 4999500.0 / 8000.0;
const double kHeightDb = 5.0 * std::pow(3.0, -0.3);
constexpr double kNoiseDb = 0.02;
constexpr unsigned kSeed = 5;

struct Sweep {
    std::vector<double> frequencies, magnitude_db;
    analysis::FitStart start; // where the threshold chain would start: 0.1 width off centre
};

inline Sweep make(int points) {
    const analysis::ResonanceModel m = analysis::branch_beside_feedthrough(
        kCentre, kWidth, std::pow(10.0, kHeightDb / 20.0) - 1.0, 0.0);
    const double first = std::trunc(kCentre) - 12000.0;
    const double step = 18000.0 / (points - 1);
    synthetic::Rng rng(kSeed);
    Sweep s;
    for (int i = 0; i < points; ++i) {
        const double f = first + i * step;
        s.frequencies.push_back(f);
        s.magnitude_db.push_back(10.0 * std::log10(m.power(f)) + kNoiseDb * rng.gauss());
    }
    s.start.frequency = kCentre + 0.1 * kWidth;
    s.start.threshold_width = analysis::threshold_width_ratio(kHeightDb, 0.3) * kWidth;
    return s;
}

} // namespace fit_sweep
