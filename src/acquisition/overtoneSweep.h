#pragma once

#include <optional>

#include "common/sweepPlanning.h"
#include "device/sweepReader.h"

// One overtone's sweep within a measurement loop.
struct OvertoneSweep {
    const SweepPlan& plan;
    SweepReadSettings settings;
    int counter;                 // sweeps (single) or cycles (multiscan) so far
    int overtone;                // the row of the tracked peak list this sweep follows
    std::optional<int> reported; // the overtone named in the status record, if any
};
