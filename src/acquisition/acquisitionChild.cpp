#include "acquisition/acquisitionChild.h"

#include <QCoreApplication>

#include <iostream>

#include "acquisition/processFactory.h"
#include "channels/acquisitionLauncher.h"
#include "common/logger.h"

#ifdef __linux__
#include <csignal>
#include <sys/prctl.h>
#endif

namespace acquisition_child {

std::optional<int> run_if_requested(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet(kAcquisitionChildMarker))
        return std::nullopt;
#ifdef __linux__
    // A child whose parent dies must not keep the instrument's port.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    // The child's read failures and controller errors belong in the log of the run.
    Logger::join_parent_log();
    QCoreApplication app(argc, argv);
    const auto config = AcquisitionConfig::from_arguments(app.arguments());
    if (!config) {
        std::cerr << " Acquisition child started with unusable arguments" << std::endl;
        Logger::e("", "Acquisition child started with unusable arguments");
        return 2;
    }
    return run_acquisition_child(*config);
}

} // namespace acquisition_child
