#pragma once

#include <functional>

#include "acquisition/exitEvent.h"
#include "analysis/analysisSettings.h"
#include "common/instrumentStore.h"
#include "device/serialTransport.h"

namespace run {
class Sink;
}
class SweepArchiving;

// What an acquisition loop works with. The child builds the real ones (its port, the steady
// clock, the console, the working directory's files, the channels to the window); tests hand
// in their own.
struct AcquisitionParts {
    SerialTransport& port; // closed: the loop opens it and closes it when it ends
    LinkClock& clock;
    LinkReport& report;
    const InstrumentStore& store; // the store the process was configured from
    run::Sink& sink;
    ExitEvent& exit;
    // Whether the port is still listed when the loop is about to open it; a port gone since
    // the start ends the loop without a word.
    std::function<bool()> port_listed = [] { return true; };
    // Where the sweeps that arrive whole are kept; none: the run keeps no archive.
    SweepArchiving* archive = nullptr;
    // The run's analysis choices.
    analysis::Settings analysis{};
    // Whether the instrument that has gone is listed again, at its port or, on real hardware,
    // under another name with the same USB serial number (the port then uses that name).
    // Empty: whenever port_listed says so.
    std::function<bool()> instrument_listed = nullptr;
};
