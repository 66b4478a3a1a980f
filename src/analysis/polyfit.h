#pragma once

#include <vector>

namespace analysis {

// Least-squares polynomial of `degree` in the abscissa as given (hertz for the baseline),
// coefficients highest power first. The power columns are scaled exactly (the abscissa by a
// power of two) and solved by Householder QR with a complete orthogonal decomposition of the
// final triangle: a degree-8 fit over 1..51 MHz in hertz spans ~60 decades in the plain power
// basis. Throws ValueError for mismatched lengths or no points.
std::vector<double> polyfit(const std::vector<double>& x, const std::vector<double>& y, int degree);

// Several ordinates over the same abscissas share one decomposition (magnitude and phase of
// the calibration sweep).
std::vector<std::vector<double>> polyfit(const std::vector<double>& x,
                                         const std::vector<const std::vector<double>*>& ys,
                                         int degree);

// Horner evaluation, coefficients highest power first.
double polyval(const std::vector<double>& coeffs, double x);
std::vector<double> polyval(const std::vector<double>& coeffs, const std::vector<double>& x);

struct BaselineFit {
    std::vector<double> fitted; // the polynomial at every abscissa
    std::vector<double> coeffs; // highest power first
};

// The least-squares polynomial of the given degree and its values at the abscissas.
BaselineFit baseline_correction(const std::vector<double>& x, const std::vector<double>& y,
                                int degree);

// Baseline polynomial of a measurement run: the degree-8 fit of the calibration magnitude
// (dB) over the calibration frequencies (Hz). The caller loads the calibration file.
std::vector<double> baseline_coeffs(const std::vector<double>& frequency,
                                    const std::vector<double>& magnitude);

constexpr int baseline_degree = 8;

} // namespace analysis
