/*
 * Runs the process as an acquisition child when the marker variable is present in the environment,
 * even if empty, and returns its exit code; otherwise returns nothing, so the caller can carry on.
 */
#include "processors/acquisitionChild.h"

#include <QCoreApplication>

#include <iostream>

#include "processors/acquisitionLauncher.h"
#include "processors/processFactory.h"

#ifdef __linux__
#include <csignal>
#include <sys/prctl.h>
#endif

namespace AcquisitionChild {

std::optional<int> run_if_requested(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet(kAcquisitionChildMarker))
        return std::nullopt;
#ifdef __linux__
    // A child whose parent dies must not keep the instrument's port.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    // Must exist before the arguments are read, and outlives the acquisition below.
    QCoreApplication app(argc, argv);
    const auto config = AcquisitionConfig::from_arguments(app.arguments());
    if (!config) {
        std::cerr << " Acquisition child started with unusable arguments" << std::endl;
        return 2;
    }
    return run_acquisition_child(*config);
}

} // namespace AcquisitionChild
