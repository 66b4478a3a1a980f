/*
 * Writes a run's events as CSV text and derives the name of the file that holds them from the
 * export's path.
 */
#include "run_files/runEvents.h"

#include <cmath>

#include "base/csvText.h"
#include "base/numberText.h"

namespace run_metadata {

std::string events_csv(const std::vector<Event>& events) {
    std::string text = "time_s,clock_time,label\n";
    for (const Event& e : events)
        text += (std::isfinite(e.time_s) ? number_text::shortest(e.time_s) : std::string()) + "," +
                csv_text_field(e.clock_time) + "," + csv_text_field(e.label) + "\n";
    return text;
}

std::string events_path_for(const std::string& export_path) {
    const auto slash = export_path.find_last_of('/');
    const auto dot = export_path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "runs.v2/a" has no extension and becomes
    // "runs.v2/a_events.csv", while "runs/a.txt" becomes "runs/a_events.csv".
    const bool has_extension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (has_extension ? export_path.substr(0, dot) : export_path) + "_events.csv";
}

} // namespace run_metadata
