#pragma once

#include "acquisition/measurementProcess.h"
#include "base/result.h"
#include "common/sweepPlanning.h"

// Tracks one overtone of the sensor, sweep after sweep, until it is stopped.
class SerialProcess : public MeasurementProcess {
public:
    using MeasurementProcess::MeasurementProcess;

    void configure(const std::string& port, const std::string& speed) override;
    std::optional<std::string> readiness() const override;
    void run(AcquisitionParts& parts) override;

    // The selected overtone planned from the calibrated peaks.
    Result<SweepPlan> get_frequencies(int samples) const;

    int overtone_index() const { return _overtone_int; }

private:
    int _overtone_int = 0;
};
