#pragma once

#include "acquisition/acquisitionParts.h"
#include "acquisition/acquisitionProcess.h"
#include "base/result.h"
#include "base/switcher.h"

// Sweeps 1 to 51 MHz in ten sections, finds the crystal's resonance peaks, checks the
// lowest against the chosen crystal type and, on success only, stores the peak list and
// the whole sweep.
class CalibrationProcess : public AcquisitionProcess {
public:
    using AcquisitionProcess::AcquisitionProcess;

    static inline const std::array<std::string, 2> crystal_types = {"@5MHz_QCM", "@10MHz_QCM"};

    bool open(const std::string& port, const std::string& speed,
              double timeout = Constants::serial_timeout_ms,
              double writeTimeout = Constants::serial_writetimeout_ms) override;
    void configure(const std::string& port, const std::string& speed) override;
    void run(AcquisitionParts& parts) override;
    void stop() override { _exit.set(); }

    static std::vector<std::string> get_speeds() {
        return {crystal_types.begin(), crystal_types.end()};
    }

private:
    // Finds the peaks and, when the lowest is the chosen crystal's fundamental, stores them
    // with the sweep: true. False when the lowest peak belongs to another crystal (said on the
    // console and in the log); a failure when no peak was found, the analysis failed or the
    // files could not be written.
    Result<bool> store_peaks(AcquisitionParts& parts, CrystalType expected,
                             const std::vector<double>& axis, const std::vector<double>& magnitude,
                             const std::vector<double>& phase, long distance) const;

    std::string _speed;
    int _crystal_index = 0; // 0: 5 MHz, 1: 10 MHz
};
