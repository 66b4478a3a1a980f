#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "base/sweepPlan.h"

// Sweep plans from the overtone tables and a peak list: the window sampled at `samples` points.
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
