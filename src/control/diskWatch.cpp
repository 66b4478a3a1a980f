/*
 * Estimates from the recent growth of the given files when their folder's disk will be full, and
 * keeps a warning text while that is near. Each look that update accepts adds the files' total
 * size to a sliding window, whose oldest and newest entries give the rate.
 */
#include "control/diskWatch.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <cmath>
#include <cstdio>

namespace {

double system_free_bytes(const std::string& folder) {
    const QStorageInfo disk(QString::fromStdString(folder));
    // NAN fails the isfinite test in update, so unknown free space gives no warning.
    return disk.isValid() ? double(disk.bytesAvailable()) : NAN;
}

std::string megabytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, bytes < 10e6 ? "%.1f MB" : "%.0f MB", bytes / 1e6);
    return text;
}

std::string duration(double seconds) {
    const long minutes = std::lround(seconds / 60);
    if (minutes < 1)
        return "less than a minute";
    if (minutes < 120)
        return "about " + std::to_string(minutes) + " min";
    return "about " + std::to_string(std::lround(seconds / 3600)) + " h";
}

} // namespace

DiskWatch::DiskWatch(FreeBytes free_bytes)
    : _free_bytes(free_bytes ? std::move(free_bytes) : FreeBytes(system_free_bytes)) {}

bool DiskWatch::update(const std::string& folder, const std::vector<std::string>& files,
                       double now_s) {
    if (now_s - _last_look < kEverySeconds)
        return false;
    _last_look = now_s;
    double size = 0;
    for (const std::string& f : files)
        size += double(QFileInfo(QString::fromStdString(f)).size());
    _sizes.emplace_back(now_s, size);
    // Testing the second entry keeps one sample at least kWindowSeconds old at the front, once
    // there is one.
    while (_sizes.size() > 2 && now_s - _sizes[1].first >= kWindowSeconds)
        _sizes.pop_front();

    std::string warning;
    const double span = now_s - _sizes.front().first;
    const double grown = size - _sizes.front().second;
    const double free = _free_bytes(folder);
    if (span >= kFirstRateSeconds && grown > 0 && std::isfinite(free)) {
        // Growth of 100 MB in 50 s is 2 MB/s, so 6000 MB free lasts 3000 s, worded "about 50 min".
        const double per_second = grown / span;
        const double left = free / per_second;
        if (left < _warn_seconds)
            warning = "Writing fills the data folder's disk in " + duration(left) + " (" +
                      megabytes(free) + " free, " + megabytes(per_second * 3600) + " an hour)";
    }
    // New figures in a standing warning are stored but do not count as a change.
    const bool changed = warning.empty() != _warning.empty();
    _warning = std::move(warning);
    return changed;
}
