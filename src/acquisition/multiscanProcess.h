#pragma once

#include "acquisition/measurementProcess.h"
#include "base/result.h"
#include "common/sweepPlanning.h"

// Follows every calibrated overtone at once: each cycle sweeps the overtones of the peak
// list in turn, fundamental first, and reports per-overtone averages.
class MultiscanProcess : public MeasurementProcess {
public:
    using MeasurementProcess::MeasurementProcess;

    std::optional<std::string> readiness() const override;
    void run(AcquisitionParts& parts) override;

    // Every row of the calibrated peak list, planned in overtone order.
    Result<std::vector<SweepPlan>> get_frequencies(int samples) const;
};
