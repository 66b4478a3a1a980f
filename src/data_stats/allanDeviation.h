#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The overlapping Allan deviation of a series, the stability figure frequency people report:
// for averaging windows of m samples (tau = m * tau0), the deviation between neighbouring
// window means, sigma(tau) = sqrt(1/2 <(ybar_{k+m} - ybar_k)^2>) over every overlapping k.
// No Qt.
namespace allan_deviation {

struct AllanCurve {
    double tau0 = 0;          // spacing of the samples used, seconds
    std::size_t samples = 0;  // samples after resampling
    std::vector<double> tau;  // seconds, rising
    std::vector<double> adev; // in the unit of the values
    std::string refused;      // why there is no curve, when the rows allow none; else empty
};

// The most samples a curve is made of: a month of rows a second, some 160 MB of work. Rows far
// apart around a cluster of rows close together would otherwise ask for a grid of any size.
inline constexpr std::size_t kMaxGridPoints = 10'000'000;

// Window lengths m on a roughly logarithmic set (1, 2, 4, 8, ...) up to half the samples.
std::vector<std::size_t> window_lengths(std::size_t samples);

// Samples spaced tau0 apart; NaN values are not allowed here (see `of_interval`).
AllanCurve of_evenly_spaced(const std::vector<double>& values, double tau0);

// The values whose time (seconds) lies in [start, end]. Rows are not exactly evenly spaced, so
// they are put on a grid at the median row spacing: each grid point takes the nearest value
// within half a spacing, or the straight line between its neighbours where a row is missing.
// Values that are not numbers are skipped. Fewer than three usable values give an empty curve;
// so does a grid of more than kMaxGridPoints, with the reason in `refused`.
AllanCurve of_interval(const std::vector<double>& time_s, const std::vector<double>& values,
                       double start, double end);

} // namespace allan_deviation
