#pragma once

#include "processors/acquisitionProcess.h"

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
    std::string _speed;
    int _crystal_index = 0; // 0: 5 MHz, 1: 10 MHz
};
