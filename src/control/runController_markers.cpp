/*
 * Puts named moments into the run's marker list and saves the metadata after each, so a marker
 * does not wait for the end of the run. The user's marks and the instrument's comings and goings
 * both go through mark(), which keeps the stamp even when no relative time exists yet;
 * date_markers later works that time out from the stamp.
 */
#include "control/runController.h"

#include <cmath>

Status RunController::add_marker(const std::string& text) {
    if (!_worker->is_running() || _worker->source() == SourceType::calibration || stopping())
        return Status::failure("markers are made during a measurement");
    // The number counts all markers, the run's own included: after "instrument lost" and
    // "instrument back" an unnamed mark becomes "Mark 3".
    mark(text.empty() ? "Mark " + std::to_string(_snapshot.markers.size() + 1) : text);
    return Status::success();
}

void RunController::mark(const std::string& label) {
    RunMarker m;
    // The relative time is derived from this very stamp rather than from a second reading of the
    // clock, so both name the same moment.
    m.stamp = _worker->rows().stamp_now();
    m.time_s = _worker->rows().relative_time_at(m.stamp).value_or(std::nan(""));
    m.clock_time = run_metadata::now_iso8601();
    m.label = label;
    _snapshot.markers.push_back(std::move(m));
    write_metadata();
}

void RunController::follow_link() {
    // Each change gets its own marker, so a loss and a return between two calls leave two markers
    // and raise resumes by one.
    for (const bool back : _worker->histories().take_link_changes()) {
        if (back)
            ++_snapshot.resumes;
        mark(back ? "instrument back" : "instrument lost");
    }
}

// A marker made before the first temperature has no relative time yet; once the origin is
// there it gets one (negative: before the first row).
void RunController::date_markers() {
    bool dated = false;
    for (RunMarker& m : _snapshot.markers) {
        if (!std::isnan(m.time_s))
            continue;
        // Asks for the time of the kept stamp, not of now, so a late dating does not shift the
        // marker.
        if (const auto t = _worker->rows().relative_time_at(m.stamp)) {
            m.time_s = *t;
            dated = true;
        }
    }
    if (dated)
        write_metadata();
}
