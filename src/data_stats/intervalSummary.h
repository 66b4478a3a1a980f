#pragma once

#include <cstddef>
#include <vector>

// One series over one time interval, as researchers report it: mean, standard deviation,
// drift and the rows used. No Qt.
namespace interval_summary {

struct Summary {
    double mean = 0;
    double sd = 0;             // population standard deviation, as the console report's
    double drift_per_hour = 0; // least-squares slope of the values against time, per hour
    std::size_t rows = 0;      // rows used: in the interval and holding a number
};

// The values whose time (seconds) lies in [start, end]; a value that is not a number is
// skipped. With no row the mean and deviation are NaN, with fewer than two rows (or all at
// one time) the drift is.
Summary summarise(const std::vector<double>& time_s, const std::vector<double>& values,
                  double start, double end);

} // namespace interval_summary
