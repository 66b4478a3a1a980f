#pragma once

#include "acquisition/acquisitionProcess.h"

class Reconnection;
class LoopAnalysis;
class SweepStep;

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
    // After a sweep whose port failed: false when Stop came while the instrument was away.
    // An instrument back after it had gone gets its temperature settings again, and the
    // averaging starts afresh, so no average mixes sweeps from both sides of the gap: a
    // result is averaged, sent and logged only over a full window of sweeps made since,
    // the rule of a start. The sweep windows stay on the last tracked resonances, the best
    // guess after the gap, and the counter goes on, so the window's histories are kept.
    static bool resume(Reconnection& reconnection, SweepStep& step, LoopAnalysis& analysis);

    OvertoneSelection _selection;
};
