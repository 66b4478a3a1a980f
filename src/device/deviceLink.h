#pragma once

#include "base/constants.h"
#include "base/osType.h"

#include <optional>
#include <string>
#include <vector>

// The settings every party applies before it opens the instrument's port: 8 data bits,
// no parity, 1 stop bit, no flow control; time-outs in seconds.
struct LinkSettings {
    std::string port;
    int speed = Constants::serial_default_speed;
    double read_timeout = Constants::serial_timeout_ms;
    double write_timeout = Constants::serial_writetimeout_ms;

    static LinkSettings for_port(const std::string& port) { return LinkSettings{port}; }
};

// Finding the instrument's port.
class DeviceLink {
public:
    // Replaces the platform's discovery with a name pattern on every system, so a
    // simulator's symlink (e.g. /tmp/velmora-sim/ttyACM*) is listed without root.
    static constexpr const char* PORT_GLOB_ENV = "VELMORA_PORT_GLOB";
    static constexpr const char* LINUX_PATTERN = "/dev/ttyACM*";
    static constexpr const char* MACOS_PATTERN = "/dev/tty.usbmodem*";
    static constexpr const char* WINDOWS_HWID_PREFIX = "USB VID:PID=16C0:0483";

    // The instrument ports of the running system, as the window lists them.
    static std::vector<std::string> get_ports();
    // Linux and macOS: the device paths matching the pattern, in directory order;
    // any other system: the enumerated ports whose hardware id starts with 16C0:0483.
    static std::vector<std::string> get_ports(OSType os);
    // True exactly when the port is among the ones get_ports lists now.
    static bool _is_port_available(const std::string& port);

    // The paths matching a pattern whose wildcards ('*', '?', '[...]') sit in the last
    // component, in the order the file system lists them; the folder part is kept as given.
    static std::vector<std::string> glob(const std::string& pattern);
    static std::optional<std::string> port_glob_override();
};
