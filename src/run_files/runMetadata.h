#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/peakPosition.h"
#include "base/constants.h"
#include "base/result.h"
#include "common/sweepPlan.h"
#include "run_files/runReference.h"

// The run's metadata file: beside each measurement CSV, a JSON file of the same name
// ("<stamp>_multi_.json" beside "<stamp>_multi_.csv") that says what produced the data:
// program and firmware versions, source, crystal, calibrated peaks, overtones, sampling,
// analysis settings, start and stop times and the reference when one was set. It is written
// whole at Start and again, completed, at Stop, so a run that ends in a crash keeps its start.
namespace run_metadata {

// An event marked during the run ("events": [{"time_s": …, "clock_time": …, "label": …}]).
struct Event {
    double time_s = 0;      // relative time, as the CSV's Relative_time; NaN: not known yet
    std::string clock_time; // ISO 8601 with the UTC offset; empty: not known
    std::string label;
};

struct Record {
    std::string firmware_version; // empty: not known (not asked before the run)
    SourceType source = SourceType::multiscan;
    std::string port;
    std::string data_file;                         // the CSV's file name
    std::string archive_file;                      // the raw-sweep archive's file name; empty: none
    double threshold_db = Constants::THRESHOLD_DB; // of the cut-off frequencies
    double nominal_frequency_hz = 0;               // 5 or 10 MHz; 0: not known
    std::vector<double> calibrated_peaks;          // Hz, fundamental first
    std::vector<SweepPlan> sweeps;                 // one per overtone measured
    std::optional<int> sampling_time_s;            // multiscan rows averaged over this interval
    std::string start_time;                        // ISO 8601 with the UTC offset
    std::string stop_time;                         // empty until Stop
    std::optional<RunReference> reference;
    std::string reference_set_at;
    long results_received = 0;
    long rows_written = 0;
    std::vector<Event> events; // the markers, in the order they were made
    // How the resonance frequency was read off each fitted sweep.
    analysis::PeakMethod peak_method = analysis::PeakMethod::grid;
};

// The local time now, ISO 8601 with milliseconds and the UTC offset.
std::string now_iso8601();

// The file's text: one JSON object, indented.
std::string to_json(const Record& record);

// Replaces `path` with the record's text in one step (a reader never sees half a file);
// creates the folder when missing.
Status write(const std::string& path, const Record& record);

// "….csv" → "….json"; any other name gets ".json" appended.
std::string path_for(const std::string& csv_path);

// What readers of a stored run take from its metadata file: the crystal's nominal
// fundamental frequency ("crystal": {"nominal_frequency_hz": …}) and the events. A missing or
// unreadable file, or a missing key, reads as nothing.
struct Notes {
    std::optional<double> nominal_frequency_hz;
    std::vector<Event> events;
};
Notes read_notes(const std::string& csv_path);

// The nominal frequency alone (Hz), from read_notes.
std::optional<double> nominal_frequency_hz(const std::string& csv_path);

} // namespace run_metadata
