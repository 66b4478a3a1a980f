#include "subcommands.h"

#include "acquisition/acquisitionChild.h"

#include <QCoreApplication>

#include <array>
#include <csignal>
#include <cstdio>

namespace {

// Add a subcommand here to make it callable.
const std::array<const cli::Subcommand*, 9> kSubcommands = {
    {&cli::kPorts, &cli::kPeaks, &cli::kAcquire, &cli::kAnalyze, &cli::kStats, &cli::kExport,
     &cli::kRefit, &cli::kModel, &cli::kSteps}};

void print_usage(std::FILE* to) {
    std::fprintf(to, "usage: velmora-cli <subcommand> [options]\n\nsubcommands:\n");
    for (const cli::Subcommand* sub : kSubcommands)
        std::fprintf(to, "  %-10s %s\n", sub->name, sub->summary);
}

int usage() {
    print_usage(stderr);
    return 2;
}

int help() {
    print_usage(stdout);
    std::printf("\nvelmora-cli <subcommand> --help describes its arguments and options.\n");
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
#ifdef SIGXFSZ
    // A file-size limit then fails the write with its reason ("File too large"), which the
    // writers report and survive, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // A run's acquisition child is this same program started again.
    if (const auto child = acquisition_child::run_if_requested(argc, argv))
        return *child;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("velmora-cli");
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2)
        return usage();
    if (args.at(1) == "--help" || args.at(1) == "-h" || args.at(1) == "help")
        return help();
    for (const cli::Subcommand* sub : kSubcommands)
        if (args.at(1) == QLatin1String(sub->name))
            return sub->run(args.mid(2));
    std::fprintf(stderr, "velmora-cli: unknown subcommand '%s'\n", qPrintable(args.at(1)));
    return usage();
}
