#include "subcommands.h"

#include <cstdio>
#include <iostream>

#include "common/instrumentFiles.h"
#include "common/instrumentStore.h"
#include "control/worker.h"

namespace cli {

int peaks(const QStringList& args) {
    if (!args.isEmpty()) {
        std::fprintf(stderr, "usage: velmora-cli peaks\n");
        return 2;
    }
    const auto peaks = InstrumentStore().load_peaks();
    if (!peaks) {
        std::fprintf(stderr, "velmora-cli peaks: %s; no calibration yet: run a Calibration first\n",
                     peaks.error().c_str());
        return 1;
    }
    const auto speeds = Worker::get_source_speeds(int(SourceType::serial));
    for (const auto& text : speeds.value_or(std::vector<std::string>{}))
        std::cout << text << "\n";
    return 0;
}

} // namespace cli
