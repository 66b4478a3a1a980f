#pragma once

#include "common/result.h"
#include "common/sweepPlan.h"
#include "processors/acquisitionProcess.h"

// Tracks one overtone of the sensor, sweep after sweep, until it is stopped.
class SerialProcess : public AcquisitionProcess {
public:
    using AcquisitionProcess::AcquisitionProcess;

    bool open(const std::string& port, const std::string& speed,
              double timeout = Constants::serial_timeout_ms,
              double writeTimeout = Constants::serial_writetimeout_ms) override;
    void configure(const std::string& port, const std::string& speed) override;
    std::optional<std::string> readiness() const override;
    void run() override;
    void stop() override { stop_measurement(_exit); }

    static std::vector<std::string> get_speeds() { return measurement_speeds(); }

    // The selected overtone planned from the calibrated or the tracked peaks.
    Result<SweepPlan> get_frequencies(int samples) const;
    Result<SweepPlan> get_frequencies_RT(int samples, int overtone) const;

    int overtone_index() const { return _overtone_int; }

private:
    OvertoneSelection _selection;
    int _overtone_int = 0;
};
