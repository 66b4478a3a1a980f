#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The raw-sweep archive of one run: an HDF5 file beside the run's CSV that keeps every sweep
// the instrument answered, and the analysis settings needed to analyse them again.
namespace archive {

// How one overtone was swept and analysed.
struct OvertoneSettings {
    int index = 0; // 0 (fundamental) to 4 (9th overtone)
    std::string name;
    double peak_hz = 0;
    double start_hz = 0;
    double stop_hz = 0;
    double step_hz = 0;
    int points = 0;
    int sg_window = 0;
    double spline_factor = 0;
    int spline_points = 0;
};

// What the whole run shares: the root's attributes and one group per overtone.
struct RunSettings {
    std::string source;        // "multiscan" or "single"
    std::string run_name;      // the CSV's name without extension ("<stamp>_multi_")
    std::string overtone_name; // a single measurement's overtone ("3th Overtone")
    std::string program_version;
    std::string firmware_version;
    std::string port;
    std::string start_time;           // ISO 8601 with the UTC offset
    std::optional<int> sampling_time; // multiscan rows averaged over this many seconds
    int crystal_overtones = 0;        // pairs in a multiscan row
    double nominal_frequency_hz = 0;
    std::vector<double> calibrated_peaks_hz;
    std::vector<double> baseline_coefficients; // highest power first, dB over Hz
    double threshold_db = 0;
    int sg_order = 0;
    int warm_up_results = 0;     // results before the first average
    int averaging_results = 0;   // results in each averaging window
    int averaging_sg_window = 0; // the window's smoothing before its mean
    int averaging_sg_order = 0;
    int points = 0; // readings per sweep
    // How the run read the resonance off the fitted curve: "grid" or "continuous". Archives
    // written before it was recorded read as "grid", the only method there was.
    std::string peak_position = "grid";
    std::vector<OvertoneSettings> overtones;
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
