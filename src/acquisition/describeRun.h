#pragma once

#include "base/result.h"
#include "common/instrumentStore.h"
#include "run/runDescription.h"

// Adds to the user's choices in `run` what the store's calibrated files say of the crystal:
// its nominal frequency, its calibrated peaks and the planned sweeps of the run's overtones
// (every one in a multiscan, the selected one otherwise). The parent and the acquisition
// child both call it on the same files, so both hold the same description. Fails with the
// store's reason when the peaks cannot be read or planned; what could be read is kept.
Status describe_run(run::Description& run, const InstrumentStore& store);
