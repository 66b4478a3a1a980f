#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/analysisSettings.h"
#include "base/constants.h"
#include "base/sweepPlan.h"

namespace run {

// One run as every part of the program sees it: what the user chose (the first fields) and
// what the instrument store says of the crystal (the rest). The window and velmora-cli fill
// the choices; describe_run adds the crystal, in the parent and again in the acquisition
// child from the same files. The child's arguments, the metadata file and the archive's
// attributes are written from it, and a refit reads it back from the archive. Every field has
// its default here, so a caller names the choices it makes and no more.
struct Description {
    SourceType source = SourceType::serial;
    std::string port{};
    std::string speed{}; // a single measurement's selection: its peak as text
    // A multiscan's rows are averaged over this many seconds; -1 or none: one row per
    // fundamental result.
    std::optional<int> sampling_time{};
    // The firmware's answer to its version query before the run; empty: not asked.
    std::string firmware_version{};
    // Keep every raw sweep in an archive beside the CSV (a measurement only).
    bool archive = false;
    analysis::Settings analysis{};
    std::string data_folder{}; // the instrument store's; empty: the working directory

    double nominal_frequency_hz = 0;        // 5 or 10 MHz; 0: not known
    std::vector<double> calibrated_peaks{}; // Hz, fundamental first
    // The swept overtones: every calibrated one in a multiscan, the selected one in a single
    // measurement.
    std::vector<SweepPlan> sweeps{};

    bool multiscan() const { return source == SourceType::multiscan; }
    // The frequency and dissipation pairs a multiscan row carries.
    int crystal_overtones() const;
    // The swept overtone's name in a single measurement ("3th Overtone"); empty otherwise.
    std::string overtone_name() const;
    // The interval of a multiscan's averaged rows; none when each fundamental result is a row.
    std::optional<int> averaging_interval() const;
};

} // namespace run
