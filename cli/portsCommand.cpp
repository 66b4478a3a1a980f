#include "options.h"

#include "device/deviceLink.h"

#include <cstdio>

namespace cli {

namespace {

// The instrument ports exactly as the window lists them, one per line.
int ports(const QStringList& args) {
    Syntax syntax(kPorts);
    syntax.refuse = [](const std::string&) { return fail(kPorts, "takes no arguments"); };
    if (const auto exit = accept(syntax, args))
        return *exit;
    for (const std::string& port : DeviceLink::get_ports())
        std::printf("%s\n", port.c_str());
    return 0;
}

} // namespace

const Subcommand kPorts{"ports", "list the instrument ports, one per line", ports};

} // namespace cli
