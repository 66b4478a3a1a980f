#pragma once

#include <optional>
#include <string>

// The run's metadata file: beside each measurement CSV, a JSON file of the same name
// ("<stamp>_multi_.json" beside "<stamp>_multi_.csv") that says what produced the data:
// program and firmware versions, source, crystal, calibrated peaks, overtones, sampling,
// analysis settings, start and stop times and the reference when one was set.
namespace run_metadata {

// "….csv" → "….json"; any other name gets ".json" appended.
std::string path_for(const std::string& csv_path);

// The crystal's nominal fundamental frequency (Hz) stated in the metadata file beside
// `csv_path` ("crystal": {"nominal_frequency_hz": …}); nothing when there is no such file, it
// cannot be read, or it does not state one.
std::optional<double> nominal_frequency_hz(const std::string& csv_path);

} // namespace run_metadata
