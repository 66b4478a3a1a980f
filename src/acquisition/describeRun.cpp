/*
 * Rebuilds the crystal-dependent part of a run description from the stored calibrated peaks: first
 * the peaks, then the nominal frequency, then the sweep plans.
 */
#include "acquisition/describeRun.h"

#include "acquisition/acquisitionProcess.h"

Status describe_run(run::Description& run, const InstrumentStore& store) {
    // Cleared before anything can fail, so an early return leaves no values of an earlier call.
    run.nominal_frequency_hz = 0;
    run.calibrated_peaks.clear();
    run.sweeps.clear();
    const auto peaks = store.load_peaks(PeakList::calibrated);
    if (!peaks)
        return Status::failure(peaks.error());
    run.calibrated_peaks = *peaks;
    run.nominal_frequency_hz = nominal_frequency_hz(crystal_type(*peaks));
    auto plans = store.plan_all(PeakList::calibrated, Constants::argument_default_samples);
    if (!plans)
        return Status::failure(plans.error());
    // In a multiscan the 0 is never compared, because the test below accepts every plan first.
    const int selected = run.multiscan() ? 0 : select_overtone(run.speed, store).index;
    for (SweepPlan& plan : plans.value())
        if (run.multiscan() || plan.overtone == selected)
            run.sweeps.push_back(std::move(plan));
    return Status::success();
}
