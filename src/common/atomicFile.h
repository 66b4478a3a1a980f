#pragma once

#include <string>

#include "base/result.h"

namespace atomic_file {

// Replaces the file at `path` as a whole: the content goes to a new file beside it, which is
// renamed over the old one only once every byte is on the disk. A full disk, a read-only or a
// vanished folder leave the old file as it was, and the failure carries the system's reason:
// "Cannot write the file PATH: No space left on device".
Status replace(const std::string& path, const std::string& content);

} // namespace atomic_file
