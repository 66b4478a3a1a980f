#pragma once

#include <cstddef>
#include <vector>

// Cubic smoothing spline in the sense of Dierckx's curfit: unit weights, the interval from
// the first to the last abscissa, knots and smoothing parameter chosen so that the sum of
// squared residuals meets the smoothing factor within curfit's tolerance (0.001 s).
namespace analysis {

struct Spline {
    std::vector<double> t; // knots, n of them; the first and last four repeat the interval ends
    std::vector<double> c; // B-spline coefficients, n of them; the last four are 0
    int k = 3;
    double fp = 0;      // sum of squared residuals of the returned spline
    int ier = 0;        // curfit's outcome: 0, -1 interpolating, -2 polynomial, 1..3 warnings
    int iterations = 0; // knot sets tried plus smoothing-parameter steps, for diagnostics
};

// Fits the spline to points (x[i], y[i]); x must be non-decreasing with x.front() < x.back().
// s = 0 interpolates. Throws ValueError for unusable input (sizes, m <= 3, s < 0, NaN s).
Spline smoothing_spline(const std::vector<double>& x, const std::vector<double>& y, double s);
Spline smoothing_spline(const double* x, const double* y, std::size_t m, double s);

// Values of the spline at the given abscissas; outside the knot range the end polynomial
// pieces are extended.
std::vector<double> spline_evaluate(const Spline& spline, const std::vector<double>& x);
double spline_evaluate(const Spline& spline, double x);

// The knot interval l (t[l] <= x < t[l+1]) whose polynomial piece spline_evaluate uses at x.
std::size_t spline_interval(const Spline& spline, double x);
// The value at x of the cubic piece of knot interval l, extended beyond it when x lies outside.
double spline_piece_value(const Spline& spline, std::size_t l, double x);

} // namespace analysis
