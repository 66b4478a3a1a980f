#include "app/acquisitionChild.h"

#include <cstdlib>
#include <iostream>

namespace AcquisitionChild {

std::optional<int> run_if_requested(int, char*[]) {
    if (std::getenv(kAcquisitionChildMarker) == nullptr)
        return std::nullopt;
    // No acquisition process object is known to this build yet.
    std::cerr << " Acquisition child started without a process to run" << std::endl;
    return 1;
}

} // namespace AcquisitionChild
