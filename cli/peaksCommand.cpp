/*
 * Prints the peaks found in the data folder one per line, after checking that its calibration can
 * be loaded; without one it ends with status 1.
 */
#include "options.h"

#include <cstdio>
#include <iostream>

#include "common/instrumentFiles.h"
#include "common/instrumentStore.h"
#include "control/worker.h"

namespace cli {

namespace {

int peaks(const QStringList& args) {
    QString folder;
    Syntax syntax(kPeaks);
    syntax.options = {data_folder_option(folder, "its calibration is read")};
    // The reason is dropped: a refused call shows the usage line alone.
    syntax.refuse = [&syntax](const std::string&) {
        std::fprintf(stderr, "%s\n", syntax.usage_line().c_str());
        return 2;
    };
    if (const auto exit = accept(syntax, args))
        return *exit;
    const InstrumentStore store(folder.toStdString());
    // Loaded only to learn whether there is a calibration; the lines printed come from
    // get_source_speeds.
    const auto peaks = store.load_peaks();
    if (!peaks)
        return fail(kPeaks, peaks.error() + "; no calibration yet: run a Calibration first", 1);
    const auto speeds = Worker::get_source_speeds(int(SourceType::serial), store);
    for (const auto& text : speeds.value_or(std::vector<std::string>{}))
        std::cout << text << "\n";
    return 0;
}

} // namespace

const Subcommand kPeaks{"peaks", "list the calibrated peaks as the window offers them", peaks};

} // namespace cli
