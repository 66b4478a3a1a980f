#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "data_stats/stepFinder.h"

// The steps of a stored run as `velmora-cli steps` prints them: the run's per-sweep fit (the
// threshold chain's values when it has none), the crystal and the markers from its metadata
// file, and the plateaus and changes the step finder sees in them. Qt Core for the JSON.
namespace steps_report {

struct StepsReport {
    step_finder::Steps steps;
    bool f0_from_metadata = false;
    // Said once, before the figures, when the run has no fit: what its widths are instead.
    std::string note;
};

// A measurement CSV (with its per-sweep results file beside it) or the per-sweep results file
// itself. The crystal is the metadata's, else the nominal nearest the data (5 MHz without
// either).
Result<StepsReport> of_file(const std::string& path, const step_finder::StepSettings& settings);

// One indented JSON object: "source", the crystal, "noise", "plateaus" and "changes". From
// the threshold chain the dissipation keys are those of its 0.3-dB width ("w_over_f").
std::string json_text(const StepsReport& report);

// A readable table: a heading, the noise, then one line per plateau and one per change in
// time order.
std::vector<std::string> table_lines(const StepsReport& report);

} // namespace steps_report
