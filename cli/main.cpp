#include "subcommands.h"

#include "acquisition/acquisitionChild.h"

#include <QCoreApplication>

#include <array>
#include <cstdio>
#include <cstring>

namespace {

struct Subcommand {
    const char* name;
    int (*run)(const QStringList& args);
    const char* summary;
};

// Each subcommand lives in a file of its own; add it here to make it callable.
const std::array<Subcommand, 7> subcommands = {{
    {"ports", cli::ports, "list the instrument ports, one per line"},
    {"peaks", cli::peaks, "list the calibrated peaks as the window offers them"},
    {"acquire", cli::acquire, "run a calibration or a measurement without the window"},
    {"analyze", cli::analyze, "analyse a stored sweep file"},
    {"stats", cli::stats,
     "compare two time intervals of a measurement CSV file (--json: shifts and mass; with "
     "--allan also the Allan deviation)"},
    {"export", cli::export_file,
     "write a measurement CSV file for RheoQCM, QSense-style tools or as tidy rows"},
    {"refit", cli::refit,
     "analyse a run's raw-sweep archive again, with its own or changed settings, into a CSV"},
}};

int usage() {
    std::fprintf(stderr, "usage: velmora-cli <subcommand> [options]\n\nsubcommands:\n");
    for (const auto& sub : subcommands)
        std::fprintf(stderr, "  %-10s %s\n", sub.name, sub.summary);
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    // A run's acquisition child is this same program started again.
    if (const auto child = acquisition_child::run_if_requested(argc, argv))
        return *child;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("velmora-cli");
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2)
        return usage();
    for (const auto& sub : subcommands)
        if (args.at(1) == QLatin1String(sub.name))
            return sub.run(args.mid(2));
    std::fprintf(stderr, "velmora-cli: unknown subcommand '%s'\n", qPrintable(args.at(1)));
    return usage();
}
