#pragma once

#include <vector>

namespace analysis {

// Savitzky-Golay filter: the least-squares polynomial of `order` over `window_size` points,
// its `deriv`-th derivative scaled by rate^deriv. Window and order are truncated to
// integers and made non-negative first. The input is extended at both ends by mirrored
// absolute differences (the left extension never above y[0], the right never below y[N-1]).
// Throws ValueError when window or order is not a finite integer-convertible number (and
// for a negative derivative or too short an input), TypeError for an even or non-positive
// window or one too small for the order, std::out_of_range for deriv > order.
std::vector<double> savitzky_golay(const std::vector<double>& y, double window_size, double order,
                                   int deriv = 0, double rate = 1.0);

// The filter weights c(-h) .. c(h) for validated arguments (exposed for tests and reuse).
std::vector<double> savitzky_golay_weights(int window_size, int order, int deriv = 0,
                                           double rate = 1.0);

} // namespace analysis
