#pragma once

#include <QStringList>

namespace cli {

// A subcommand: its name, one line on what it does, and the function that runs it with the
// arguments after its name and returns the process's exit status (0 done, 1 finished with a
// warning, 2 usage error). Each lives in a file of its own.
struct Subcommand {
    const char* name;
    const char* summary;
    int (*run)(const QStringList& args);
};

extern const Subcommand kPorts;
extern const Subcommand kPeaks;
extern const Subcommand kAcquire;
extern const Subcommand kAnalyze;
extern const Subcommand kStats;
extern const Subcommand kExport;
extern const Subcommand kRefit;
extern const Subcommand kModel;
extern const Subcommand kSteps;

} // namespace cli
