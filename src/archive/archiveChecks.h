#pragma once

#include <optional>
#include <string>

#include "archive/sweepArchive.h"

// What an archive read from disk may hold. An archive travels between labs and can be made by
// anyone: every size, window and reading is held to what the instrument makes before a buffer
// is sized from it or a number is analysed from it.
namespace archive::checks {

// Why a sweep from `start` to `stop` Hz in steps of `step` over `points` readings is none the
// instrument makes, in words that follow the names of the values; nothing when it is one.
std::optional<std::string> window_fault(double start, double step, double stop, long long points);

// Why the record `r` of an archive with the settings `s` cannot be analysed, naming the
// dataset that holds the fault; nothing when it can.
std::optional<std::string> record_fault(const SweepRecord& r, const RunSettings& s);

} // namespace archive::checks
