#pragma once

#include <optional>
#include <vector>

#include "crystalModel.h"

// What a sweep command is for. Measurement sweeps cover one overtone's window (tens of kHz);
// the calibration's sections span 5 MHz each. Only measurement sweeps see what changed since
// the calibration, and only they are logged as the truth.
namespace sim {

// Widest sweep still taken for one overtone's window, Hz.
constexpr double kWindowSpanMax = 1e6;

// The overtone whose window the sweep from start to stop covers: the one whose centre lies
// nearest the sweep's middle; nothing for a wider sweep or when there is no overtone.
std::optional<OvertoneResonance> covered_overtone(double start, double stop,
                                                  const std::vector<OvertoneResonance>& overtones);

// A baseline tilt left after the calibration: db_per_mhz dB per MHz, zero at the overtone's
// centre. The calibration's degree-8 baseline over 1..51 MHz never sees it.
inline double baseline_tilt_db(double frequency, const OvertoneResonance& overtone,
                               double db_per_mhz) {
    return db_per_mhz * (frequency - overtone.frequency) * 1e-6;
}

} // namespace sim
