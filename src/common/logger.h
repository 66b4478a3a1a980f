#pragma once

#include <string>

#include "base/console.h"

enum class LoggerLevel : int { CRITICAL = 50, ERROR = 40, WARNING = 30, INFO = 20, DEBUG = 10 };

// The process-wide log: records "[tag] message" appended to "logged_data/Velmora SW.log"
// and, when enabled, copied to standard output. Until a Logger is constructed (or a child
// joins its parent's log), records are dropped, which is what a test without a log wants.
class Logger {
public:
    // Configures the log of this process: threshold, folder, file, console copy, banner.
    explicit Logger(LoggerLevel level, bool enable_console = true);

    static void d(const std::string& tag, const std::string& message);
    static void i(const std::string& tag, const std::string& message);
    static void w(const std::string& tag, const std::string& message);
    static void e(const std::string& tag, const std::string& message);
    static void close();

    // In a process started by one whose log is configured: appends to the same file with
    // the same threshold and console copy, without a banner. False when the parent had no
    // log; records are then dropped. Each record goes to the file in one append, so the
    // records of both processes never mix within a line.
    static bool join_parent_log();
    // Carries the log's file, threshold and console copy to the processes started later.
    static constexpr const char* INHERIT_ENV = "VELMORA_LOG";

    // "2026-12-15 02:00:56,123": the local time stamp that starts every record.
    static std::string time_stamp();
    static const char* level_name(LoggerLevel level);
    static LoggerLevel threshold();

    // Where the log lives, relative to the working directory.
    static std::string log_path();

private:
    static void log(LoggerLevel level, const std::string& tag, const std::string& message);
    static void print_banner();
};
