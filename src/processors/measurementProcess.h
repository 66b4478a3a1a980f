#pragma once

#include "processors/acquisitionProcess.h"

// What the single-measurement and multiscan processes share: the peak selection made by
// `open`, the stop and, once the child has ended, the calibrated peaks put back into the
// tracking file, and the start of `run` (baseline of the stored calibration).
class MeasurementProcess : public AcquisitionProcess {
public:
    using AcquisitionProcess::AcquisitionProcess;

    bool open(const std::string& port, const std::string& speed,
              double timeout = Constants::serial_timeout_ms,
              double writeTimeout = Constants::serial_writetimeout_ms) override;
    void configure(const std::string& port, const std::string& speed) override;
    void stop() override { stop_measurement(_exit); }
    void after_end() override { restore_tracking_file(_store); }

    std::vector<std::string> get_speeds() const { return measurement_speeds(_store); }

protected:
    // The degree-8 baseline of the stored calibration; nothing (and the reason printed and
    // logged) when there is no usable calibration.
    static std::optional<std::vector<double>> baseline_coeffs(const InstrumentStore& store);
    // The run cannot go on: says why on the console and in the log.
    static void give_up(const std::string& why);

    OvertoneSelection _selection;
};
