#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "base/result.h"

// The sweep tool's computation, without any widget: the last stored sweep of every
// overtone, baseline-corrected, filtered and fitted with a smoothing spline against
// frequency on a 1 Hz grid, with its peak and its two threshold points.
namespace sweep_spline {

struct OvertoneFit {
    std::string file;
    // False for an overtone the calibration did not find: its file is neither read nor shown.
    bool shown = false;
    std::vector<double> F;   // sweep frequencies, Hz
    std::vector<double> A_b; // amplitude minus the calibration baseline, dB
    std::vector<double> G;   // 1 Hz grid from F[0], the last sweep frequency excluded
    std::vector<double> P;   // the spline on the grid
    std::size_t p = 0, left = 0, right = 0;
};

struct Figure {
    std::array<OvertoneFit, 5> overtones;
    // The calibrated overtones, fundamental up: the first `count` entries are shown.
    std::size_t count = 0;
    std::string calibration_file;
    // The console lines in the order the tool prints them.
    std::vector<std::string> console;
};

// "Velmora/sweep_data/<2i+1>.txt", forward slashes on every system.
std::string sweep_file(int index);

// The first index of the largest value.
std::size_t peak_index(const std::vector<double>& P);
// Walks from the peak while the spline stays above peak - THRESHOLD_DB; stops at the grid's
// end with the side's warning line added to `console`.
std::size_t get_left_index(const std::vector<double>& P, double peak, std::size_t p,
                           std::vector<std::string>& console);
std::size_t get_right_index(const std::vector<double>& P, double peak, std::size_t p,
                            std::vector<std::string>& console);

// Reads the peak file, the sweep file of every calibrated overtone and the calibration file
// the peaks select (paths relative to the working directory) and computes their panels. The
// sweep files of overtones beyond the calibrated ones are not read: they may be missing, or
// left over from a crystal with more overtones. A missing or unreadable file, a peak list of
// no known crystal, a sweep too short for the filter, whose frequencies do not increase,
// that lies away from its calibrated peak (left over from another crystal), or values that
// are not numbers is an error naming the file.
Result<Figure> compute();

} // namespace sweep_spline
