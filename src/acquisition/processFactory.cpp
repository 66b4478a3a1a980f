/*
 * Builds the acquisition object for a source and drives a whole run in the child process. The
 * channel to the window is connected first; then the object is configured and asked whether it can
 * start, and only after that are the port, clock, reports and archive gathered for its loop. Exit
 * status 1 means that the connection or the readiness check failed, while 0 means only that the
 * loop returned, whatever ended it.
 */
#include "acquisition/processFactory.h"

#include <iostream>

#include "acquisition/acquisitionParts.h"
#include "acquisition/calibrationProcess.h"
#include "acquisition/multiscanProcess.h"
#include "acquisition/serialProcess.h"
#include "acquisition/sweepArchiving.h"
#include "channels/acquisitionLauncher.h"
#include "channels/parserProcess.h"
#include "common/logger.h"
#include "device/instrumentLocator.h"
#include "device/serialPortTransport.h"

std::unique_ptr<AcquisitionProcess> make_acquisition_process(SourceType source,
                                                             InstrumentStore store) {
    switch (source) {
    case SourceType::calibration:
        return std::make_unique<CalibrationProcess>(std::move(store));
    case SourceType::serial:
        return std::make_unique<SerialProcess>(std::move(store));
    case SourceType::multiscan:
        return std::make_unique<MultiscanProcess>(std::move(store));
    }
    return nullptr;
}

int run_acquisition_child(const AcquisitionConfig& config) {
    ParserProcess parser;
    if (const Status connected = parser.connect_to(config.channel_server); !connected) {
        const std::string why = "Acquisition process cannot reach its window: " + connected.error();
        std::cerr << " " << why << std::endl;
        Logger::e("", why);
        return 1;
    }
    const run::Description& run = config.run;
    const InstrumentStore store(run.data_folder);
    auto process = make_acquisition_process(run.source, store);
    process->configure(run.port, run.speed);
    // The sender is empty because the child only receives the event. Each is_set() call asks the
    // parser until the answer is first true; from then on the flag stays raised.
    ExitEvent exit({}, [&parser] { return parser.exit_requested(); });
    if (const auto why = process->readiness()) {
        std::cout << " Warning: the acquisition cannot start: " << *why << std::endl;
        Logger::e("", "The acquisition cannot start: " + *why);
        parser.flush_all();
        return 1;
    }
    const LinkSettings& link = process->link_settings();
    SerialPortTransport port(link);
    SteadyClock clock;
    ConsoleLinkReport report;
    const InstrumentLocator locator(link.port);
    AcquisitionParts parts{port, clock, report, store, parser, exit, [&link] {
                               return AcquisitionProcess::_is_port_available(link.port);
                           }};
    std::unique_ptr<SweepArchiving> archive;
    if (!config.archive_path.empty())
        archive = SweepArchiving::start(run, config.archive_path, store, clock);
    // The pointer is only lent to the loop: the local unique_ptr keeps ownership. It stays null
    // when no archive path was given.
    parts.archive = archive.get();
    parts.analysis = run.analysis;
    // Finds the instrument even under a new port name and points the transport there before the
    // caller tries to open it. If it moves from COM3 to COM5, the next open goes to COM5 with the
    // other link settings unchanged.
    parts.instrument_listed = [&locator, &port] {
        const auto where = locator.locate();
        if (where && *where != port.settings().port) {
            LinkSettings moved = port.settings();
            moved.port = *where;
            port.configure(moved);
        }
        return where.has_value();
    };
    process->run(parts);
    parser.flush_all();
    return 0;
}
