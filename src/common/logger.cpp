#include "common/logger.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <mutex>

#include "common/architecture.h"
#include "common/fileManager.h"
#include "core/constants.h"

namespace {

struct LogState {
    std::mutex mutex;
    LoggerLevel threshold = LoggerLevel::INFO;
    bool configured = false;
    bool console = false;
    std::FILE* file = nullptr;
};

LogState& state() {
    static LogState s;
    return s;
}

} // namespace

std::string Logger::log_path() {
    return Constants::log_export_path + "/" + Constants::log_filename;
}

Logger::Logger(LoggerLevel level, bool enable_console) {
    LogState& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.threshold = level;
        s.console = enable_console;
        s.configured = true;
        if (s.file) {
            std::fclose(s.file);
            s.file = nullptr;
        }
        if (!FileManager::create_dir(Constants::log_export_path)) {
            std::cerr << "Cannot create the folder " << Constants::log_export_path
                      << "; the log is not written to a file" << std::endl;
        } else {
            // Text mode: records end with the system's line break, as every text file here.
            s.file = std::fopen(log_path().c_str(), "a");
            if (!s.file)
                std::cerr << "Cannot open the log file " << log_path()
                          << "; the log is not written to a file" << std::endl;
        }
    }
    print_banner();
}

void Logger::print_banner() {
    const std::string dashes(42, '-');
    const std::string platform = Architecture::get_os_name();
    const std::string runtime = "Qt version: " + Architecture::get_runtime_version();
    std::cout << dashes << "\n"
              << " " << Constants::app_title << " - " << Constants::app_version << "\n"
              << dashes << "\n\n"
              << " SYSTEM INFORMATIONS:\n"
              << " Platform: " << platform << "\n"
              << " " << runtime << std::endl;
    i("", "Platform: " + platform);
    i("", "Path: " + Architecture::get_path());
    i("", runtime);
}

std::string Logger::time_stamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const long millis = long(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char buf[40];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(buf + n, sizeof buf - n, ",%03ld", millis);
    return buf;
}

const char* Logger::level_name(LoggerLevel level) {
    switch (level) {
    case LoggerLevel::CRITICAL:
        return "CRITICAL";
    case LoggerLevel::ERROR:
        return "ERROR";
    case LoggerLevel::WARNING:
        return "WARNING";
    case LoggerLevel::INFO:
        return "INFO";
    case LoggerLevel::DEBUG:
        return "DEBUG";
    }
    return "NOTSET";
}

LoggerLevel Logger::threshold() {
    return state().threshold;
}

void Logger::log(LoggerLevel level, const std::string& tag, const std::string& message) {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.configured || int(level) < int(s.threshold))
        return;
    const std::string stamp = time_stamp();
    const std::string text = "[" + tag + "] " + message;
    if (s.file) {
        std::fprintf(s.file, "%s,%s,%s\n", stamp.c_str(), level_name(level), text.c_str());
        std::fflush(s.file);
    }
    if (s.console)
        std::cout << stamp << " " << level_name(level) << " " << text << std::endl;
}

void Logger::d(const std::string& tag, const std::string& message) {
    log(LoggerLevel::DEBUG, tag, message);
}
void Logger::i(const std::string& tag, const std::string& message) {
    log(LoggerLevel::INFO, tag, message);
}
void Logger::w(const std::string& tag, const std::string& message) {
    log(LoggerLevel::WARNING, tag, message);
}
void Logger::e(const std::string& tag, const std::string& message) {
    log(LoggerLevel::ERROR, tag, message);
}

void Logger::close() {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    s.configured = false;
    std::cout.flush();
}

void console(const std::string& text, const std::string& tag) {
    std::cout << tag << " " << text << std::endl;
}
