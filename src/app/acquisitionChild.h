#pragma once

#include <optional>

// A copy of this executable started as an acquisition child carries this variable.
inline constexpr const char* kAcquisitionChildMarker = "VELMORA_ACQUISITION_CHILD";

namespace AcquisitionChild {

// In an acquisition child, runs the child's work and returns its exit status; in the
// application itself returns nothing and the normal start-up goes on.
std::optional<int> run_if_requested(int argc, char* argv[]);

} // namespace AcquisitionChild
