#pragma once

#include <memory>

#include "acquisition/acquisitionProcess.h"
#include "base/constants.h"

// The acquisition process object of a source, over the instrument files of `store`.
std::unique_ptr<AcquisitionProcess>
make_acquisition_process(SourceType source, InstrumentStore store = InstrumentStore());

// The child's side of a run: builds the process object of the configuration, connects
// to the Worker's channels and runs the loop. Returns the child's exit status.
struct AcquisitionConfig;
int run_acquisition_child(const AcquisitionConfig& config);
