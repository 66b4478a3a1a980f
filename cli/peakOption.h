#pragma once

#include "analysis/peakPosition.h"
#include "options.h"

namespace cli {

constexpr const char* kPeakHelp =
    "how the resonance is read off each fitted sweep: at the best grid point or at the "
    "spline's own maximum";

// The method --peak names; the reason when it names none.
Result<analysis::PeakMethod> peak_method(const QString& text);

// --peak grid|continuous, as every command that analyses sweeps takes it.
Option peak_option(std::optional<analysis::PeakMethod>& into);

} // namespace cli
