#pragma once

#include <string>
#include <vector>

#include "base/result.h"

// Where and how to sweep one overtone.
struct SweepPlan {
    int overtone = 0;
    std::string name;
    double peak = 0.0;
    double start = 0.0;
    double stop = 0.0;
    double step = 0.0;
    std::vector<double> grid; // `samples` frequencies from start to stop
    int sg_window = 0;
    double spline_factor = 0.0;
    int spline_points = 0;
};

namespace sweep_planning {

// Plans one overtone from a peak list; `source` names the list's file in error texts.
Result<SweepPlan> plan_overtone(const std::vector<double>& peak_frequencies, int overtone,
                                int samples, const std::string& source);

// Plans every row of a peak list, in overtone order.
Result<std::vector<SweepPlan>> plan_all(const std::vector<double>& peak_frequencies, int samples,
                                        const std::string& source);

// The same, reading the peak list from a file (calibrated or tracked).
Result<SweepPlan> plan_overtone_from_file(const std::string& path, int overtone, int samples);
Result<std::vector<SweepPlan>> plan_all_from_file(const std::string& path, int samples);

} // namespace sweep_planning
