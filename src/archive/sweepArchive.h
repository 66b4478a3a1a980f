#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "run/runDescription.h"

// The raw-sweep archive of one run: an HDF5 file beside the run's CSV that keeps every sweep
// the instrument answered, and the analysis settings needed to analyse them again.
namespace archive {

// What the whole run shares: the root's attributes and one group per overtone. The run's
// description gives the source, port, firmware, sampling time, crystal, swept overtones and
// analysis choices; the rest is the archive's own record of how the run analysed.
struct RunSettings {
    run::Description run;
    std::string run_name; // the CSV's name without extension ("<stamp>_multi_")
    std::string program_version;
    std::string start_time;                    // ISO 8601 with the UTC offset
    std::vector<double> baseline_coefficients; // highest power first, dB over Hz
    double threshold_db = 0;
    int sg_order = 0;
    int warm_up_results = 0;     // results before the first average
    int averaging_results = 0;   // results in each averaging window
    int averaging_sg_window = 0; // the window's smoothing before its mean
    int averaging_sg_order = 0;
    int points = 0; // readings per sweep
    // The analysis attributes whose text names no value of their setting (key, text); the
    // setting reads as its default. Archives written before a setting was recorded lack its
    // attribute and read as its default, the only choice there was then.
    std::vector<std::pair<std::string, std::string>> unknown_analysis;
};

// One sweep as the instrument answered it. Readings are the converter's 12-bit counts, as
// the instrument sent them.
struct SweepRecord {
    int overtone = 1; // the overtone number: 1 (fundamental), 3, 5, 7 or 9
    int cycle = 0;    // cycles (multiscan) or sweeps (single) before this one
    double time_s = 0;
    double unix_time_s = 0;
    std::int64_t stamp_us = 0; // local-epoch microseconds of the sweep's results
    double start_hz = 0;
    double step_hz = 0;
    double stop_hz = 0;
    double temperature_c = 0;
    double controller_status = 0;
    std::int64_t error_register = 0;
    bool analysed = false; // false: the run did not analyse it (its temperature step failed)
    // The first sweep after the instrument had gone and came back: the averaging started
    // afresh before it.
    bool resumed = false;
    std::vector<std::uint16_t> magnitude;
    std::vector<std::uint16_t> phase;
};

} // namespace archive
