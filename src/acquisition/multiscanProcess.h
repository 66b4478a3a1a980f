#pragma once

#include <tuple>

#include "acquisition/measurementProcess.h"
#include "base/result.h"
#include "common/sweepPlan.h"

// Follows every calibrated overtone at once: each cycle sweeps the overtones of the peak
// list in turn, fundamental first, and reports per-overtone averages.
class MultiscanProcess : public MeasurementProcess {
public:
    using MeasurementProcess::MeasurementProcess;

    std::optional<std::string> readiness() const override;
    void run(AcquisitionParts& parts) override;

    // Every row of the calibrated or the tracked peak list, planned in overtone order.
    Result<std::vector<SweepPlan>> get_frequencies(int samples) const;
    Result<std::vector<SweepPlan>> get_frequencies_RT(int samples) const;
    Result<std::vector<double>> get_readFREQ(int samples, int overtone) const;

    // (start, stop, SG window, spline factor) of one overtone's row.
    static std::optional<std::tuple<double, double, int, double>>
    getMultiscanParameters_5Mhz(const std::vector<double>& peaks, int overtone);
    static std::optional<std::tuple<double, double, int, double>>
    getMultiscanParameters_10Mhz(const std::vector<double>& peaks, int overtone);
};
