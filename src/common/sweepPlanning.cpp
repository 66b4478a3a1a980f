/*
 * Turns a peak list into sweep windows with their sampling grids. The peaks pick the crystal's
 * overtone table, the table gives the window of one overtone, and the sample count fixes its step
 * and grid. plan_all repeats this for each peak, while the file variants load the peaks first and
 * pass the path on as the name used in error texts.
 */
#include "common/sweepPlanning.h"

#include <algorithm>
#include <cmath>

#include "base/numberText.h"
#include "base/switcher.h"
#include "common/instrumentFiles.h"

namespace sweep_planning {

Result<SweepPlan> plan_overtone(const std::vector<double>& peaks, int overtone, int samples,
                                const std::string& source) {
    if (peaks.empty())
        return Result<SweepPlan>::failure("The peak list in " + source + " is empty");
    std::optional<SweepPlan> range;
    int rows = 0;
    switch (crystal_type(peaks)) {
    case CrystalType::MHz5:
        range = Overtone_Switcher_5MHz(peaks).overtone5MHz_to_freq_range(overtone);
        rows = Overtone_Switcher_5MHz::rows;
        break;
    case CrystalType::MHz10:
        range = Overtone_Switcher_10MHz(peaks).overtone10MHz_to_freq_range(overtone);
        rows = Overtone_Switcher_10MHz::rows;
        break;
    case CrystalType::none:
        return Result<SweepPlan>::failure("The peak list in " + source +
                                          " belongs to no known crystal: its first value " +
                                          number_text::shortest(peaks.front()) +
                                          " Hz is neither a 5 MHz nor a 10 MHz fundamental");
    }
    // The table gave no window for this index. An empty list was refused above, so peaks.size() is
    // at least 1 here.
    if (!range) {
        const std::size_t usable = std::min<std::size_t>(std::size_t(rows), peaks.size());
        return Result<SweepPlan>::failure("Overtone index " + std::to_string(overtone) +
                                          " cannot be planned: the peak list in " + source +
                                          " offers indices 0 to " + std::to_string(usable - 1));
    }
    // The step divides by samples - 1, so a single sample would divide by zero.
    if (samples < 2)
        return Result<SweepPlan>::failure("A sweep needs at least two points");

    SweepPlan plan = std::move(*range);
    // A grid of n points has n - 1 steps: a 1000 Hz window with 501 samples gets a step of 2 Hz.
    plan.step = (plan.stop - plan.start) / double(samples - 1);
    plan.grid = sweep_grid(plan.start, plan.step, samples);
    // One point per whole hertz, with the start counted too: a window 1000.7 Hz wide gives 1001.
    plan.spline_points = int(std::trunc(plan.stop - plan.start)) + 1;
    return plan;
}

Result<std::vector<SweepPlan>> plan_all(const std::vector<double>& peaks, int samples,
                                        const std::string& source) {
    std::vector<SweepPlan> plans;
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        auto plan = plan_overtone(peaks, int(i), samples, source);
        // The first overtone that fails ends the call, so no partial list is returned.
        if (!plan)
            return Result<std::vector<SweepPlan>>::failure(plan.error());
        plans.push_back(std::move(plan.value()));
    }
    // An empty list skips the loop and with it plan_overtone's own check.
    if (plans.empty())
        return Result<std::vector<SweepPlan>>::failure("The peak list in " + source + " is empty");
    return plans;
}

Result<SweepPlan> plan_overtone_from_file(const std::string& path, int overtone, int samples) {
    const auto peaks = instrument_files::load_frequencies_file(path);
    if (!peaks)
        return Result<SweepPlan>::failure(peaks.error());
    return plan_overtone(*peaks, overtone, samples, path);
}

Result<std::vector<SweepPlan>> plan_all_from_file(const std::string& path, int samples) {
    const auto peaks = instrument_files::load_frequencies_file(path);
    if (!peaks)
        return Result<std::vector<SweepPlan>>::failure(peaks.error());
    return plan_all(*peaks, samples, path);
}

} // namespace sweep_planning
