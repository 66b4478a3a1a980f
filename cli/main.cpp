#include "subcommands.h"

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
const std::array<Subcommand, 1> subcommands = {{
    {"ports", Cli::ports, "list the instrument ports, one per line"},
}};

int usage() {
    std::fprintf(stderr, "usage: velmora-cli <subcommand> [options]\n\nsubcommands:\n");
    for (const auto& sub : subcommands)
        std::fprintf(stderr, "  %-10s %s\n", sub.name, sub.summary);
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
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
