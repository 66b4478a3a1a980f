#pragma once

#include <hdf5.h>

#include "archive/sweepArchive.h"
#include "base/result.h"

// The run's settings as attributes: on the root, and on one group per overtone.
namespace archive::settings {

bool write(hid_t file, const RunSettings& settings);
// Fails, naming the first attribute, when one the analysis needs is missing.
Result<RunSettings> read(hid_t file);

} // namespace archive::settings
