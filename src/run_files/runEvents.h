#pragma once

#include <string>
#include <vector>

#include "run_files/runMetadata.h"

namespace run_metadata {

// A run's events as a CSV text beside an export whose format has no place for them: the
// header "time_s,clock_time,label", one row per event, LF line ends, a field with a comma,
// a quote or a line end quoted (quotes doubled), a label a spreadsheet would run as a formula
// made text (csv_text_field), an unknown time empty.
std::string events_csv(const std::vector<Event>& events);

// "<folder>/<name>.<ext>" → "<folder>/<name>_events.csv".
std::string events_path_for(const std::string& export_path);

} // namespace run_metadata
