#pragma once

#include <vector>

#include <qcustomplot.h>

// Free helpers that put sample histories and sweeps into plot curves.

namespace curves {

struct Extremes {
    double min, max;
    bool valid() const { return min <= max; }
};

// Smallest and largest entry, NaN ignored; not valid when there is no number.
Extremes extremes(const std::vector<double>& values);

// A sample history (newest first, NaN time stamps in places never filled) as a curve in
// time order. NaN values stay in and leave gaps.
void set_history(QCPGraph* curve, const std::vector<double>& times,
                 const std::vector<double>& values, double offset = 0);

// A sweep: values against their frequencies minus `offset`, pairs up to the shorter list.
void set_sweep(QCPGraph* curve, const std::vector<double>& frequencies,
               const std::vector<double>& values, double offset, bool sorted);

} // namespace curves
