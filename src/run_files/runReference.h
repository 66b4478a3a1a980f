#pragma once

#include <array>
#include <cmath>

#include "run/runMessages.h"

// The reference a run's shifts are taken against: each overtone's resonance frequency (Hz) and
// legacy Dissipation (0.3-dB width / 10^6) at the moment the user chose, and the fitted centre
// and half-bandwidth Γ (Hz) of its newest fitted sweep then, which the Shifts view measures
// from. NaN marks an overtone without a value (a single measurement fills only the index of its
// own overtone). The metadata file records the threshold chain's values.
struct RunReference {
    double stamp = 0; // local-epoch microseconds of the newest result it was taken from
    std::array<double, run::kOvertoneSlots> frequency{NAN, NAN, NAN, NAN, NAN};
    std::array<double, run::kOvertoneSlots> legacy_dissipation{NAN, NAN, NAN, NAN, NAN};
    std::array<double, run::kOvertoneSlots> fit_frequency{NAN, NAN, NAN, NAN, NAN};
    std::array<double, run::kOvertoneSlots> fit_gamma{NAN, NAN, NAN, NAN, NAN};
};
