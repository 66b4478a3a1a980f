#pragma once

#include <optional>

namespace acquisition_child {

// In a copy of this executable started as an acquisition child, runs the child's work and
// returns its exit status; in the application itself returns nothing and the normal
// start-up goes on.
std::optional<int> run_if_requested(int argc, char* argv[]);

} // namespace acquisition_child
