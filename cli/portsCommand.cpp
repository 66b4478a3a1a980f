#include "subcommands.h"

#include "device/deviceLink.h"

#include <cstdio>

namespace cli {

// The instrument ports exactly as the window lists them, one per line.
int ports(const QStringList& args) {
    if (!args.isEmpty()) {
        std::fprintf(stderr, "velmora-cli ports: takes no arguments\n");
        return 2;
    }
    for (const std::string& port : DeviceLink::get_ports())
        std::printf("%s\n", port.c_str());
    return 0;
}

} // namespace cli
