#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/constants.h"
#include "base/result.h"
#include "base/sweepPlan.h"
#include "run/runDescription.h"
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

// The run as described at its start, and what became of it.
struct Record {
    // Source, port, firmware (empty: not asked before the run), crystal, swept overtones,
    // averaging interval and analysis choices.
    run::Description run;
    std::string data_file;                         // the CSV's file name
    std::string archive_file;                      // the raw-sweep archive's file name; empty: none
    std::string sweeps_file;                       // the per-sweep results file's name; empty: none
    double threshold_db = Constants::THRESHOLD_DB; // of the cut-off frequencies
    std::string start_time;                        // ISO 8601 with the UTC offset
    std::string stop_time;                         // empty until Stop
    std::optional<RunReference> reference;
    std::string reference_set_at;
    long results_received = 0;
    long rows_written = 0;
    std::vector<Event> events; // the markers, in the order they were made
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
// unreadable file, or a missing key, reads as nothing. A nominal frequency no crystal of the
// instrument has (outside 1-100 MHz) reads as nothing too, and `refused` says why.
struct Notes {
    std::optional<double> nominal_frequency_hz;
    std::vector<Event> events;
    std::string refused; // empty: nothing in the file was refused
};
Notes read_notes(const std::string& csv_path);

// The nominal frequency alone (Hz), from read_notes.
std::optional<double> nominal_frequency_hz(const std::string& csv_path);

} // namespace run_metadata
