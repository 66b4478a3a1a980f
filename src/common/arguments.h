#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/logger.h"

// The parsed command line: log threshold, console copy of the log, and the -s value.
class Arguments {
public:
    bool log_level_info = false;
    bool log_level_debug = false;
    bool log_to_console = false;
    std::string user_samples;

    // Parses the arguments (program name first). Returns the exit status when the program
    // must end here: 0 after the help text, 2 after a usage error (printed on stderr).
    std::optional<int> create(const std::vector<std::string>& argv);

    // The threshold the flags choose: INFO by default and with -i, DEBUG with -d alone.
    LoggerLevel user_log_level() const;
    // Configures the process's log from the flags.
    void set_user_log_level() const;
    // The -s value as an integer; a value that is not one falls back to the default.
    int get_user_samples() const;
    bool get_user_console_log() const { return log_to_console; }

    static std::string usage(const std::string& program);
    static std::string help(const std::string& program);

private:
    bool samples_is_integer() const;
};
