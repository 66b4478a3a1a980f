#pragma once

#include <QString>

#include <optional>
#include <vector>

// What the viewer reads of the metadata file beside a measurement CSV ("….csv" → "….json"):
// the crystal's nominal frequency and the events marked during the run. A missing or
// unreadable file, or a missing key, reads as nothing.
namespace run_notes {

struct Event {
    double time_s = 0; // relative time
    QString label;
};

struct Notes {
    std::optional<double> nominal_frequency_hz;
    std::vector<Event> events;
};

Notes read(const QString& csv_path);

} // namespace run_notes
