#pragma once

#include <string>

#include "base/osType.h"

// Facts about the running system and runtime; no state.
class Architecture {
public:
    // One line: system name, release and version, joined by hyphens.
    static std::string get_os_name();
    static OSType get_os();
    // The first of "Linux", "Windows", "Darwin", "macOS" found in the description decides.
    static OSType os_from_description(const std::string& description);
    // The folder that holds the program's executable.
    static std::string get_path();
    // The Qt runtime's version as "major.minor.micro"; the version gate applies to it.
    static std::string get_runtime_version();
    static bool is_runtime_version(int major, int minor = 0);
    // The per-component comparison of the gate, for any version text.
    static bool version_at_least(const std::string& version, int major, int minor);
};
