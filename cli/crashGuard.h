#pragma once

#include <functional>
#include <string>

// Runs a piece of work that hands outside files to a library we cannot make safe (HDF5 of
// Debian 12 can still crash on a crafted archive) in a child process of its own, so that a
// crash ends in a message and a status instead of a core dump and leftovers. POSIX: a forked
// child; elsewhere the work runs in place.
namespace crash_guard {

// The child's status when it ends normally. When it ends by a signal other than the
// interrupt or termination it was sent, `crashed` gets the signal's name and its answer is
// the status returned; every folder the child named with `leaves` is removed first.
int run(const std::function<int()>& work,
        const std::function<int(const std::string& signal_name)>& crashed);

// Names a folder of the work's own making, removed should the work crash.
void leaves(const std::string& folder);

} // namespace crash_guard
