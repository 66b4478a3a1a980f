/*
 * Keeps one log per process, in a single LogState that all the static methods share, and lets a
 * child process append to its parent's file. A Logger object holds nothing itself: its constructor
 * fills the state and puts level, console switch and file path into an environment variable, which
 * join_parent_log reads in the child. The calls d, i, w and e all end in log, which filters by
 * threshold, stamps the record and writes it to the file and, if enabled, to the console. Records
 * are dropped before configuration and after close.
 */
#include "common/logger.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <mutex>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "base/constants.h"
#include "base/localClock.h"
#include "common/architecture.h"
#include "common/fileManager.h"
#include "common/systemFile.h"

namespace {

// The log file, shared by the application and its acquisition child: both append, so
// every record must reach the file in one write to stay whole.
class LogFile {
public:
    // 0, or the reason the file cannot be opened.
    int open(const std::string& path) {
        // Opening again replaces the earlier file, so a second configuration leaves no descriptor
        // behind.
        close();
#ifdef _WIN32
        // Text mode: records end with the system's line break, as every text file here.
        _file = std::fopen(path.c_str(), "a");
        return _file ? 0 : errno;
#else
        // A link planted at the log's place would have the records appended where it points.
        _fd = system_file::open_for_append(path);
        return _fd >= 0 ? 0 : errno;
#endif
    }
    void append(const std::string& record) {
#ifdef _WIN32
        if (_file) {
            std::fputs(record.c_str(), _file);
            // Flushed after each record, so that none waits in this process's buffer while the
            // other process appends.
            std::fflush(_file);
        }
#else
        // One write per record: with O_APPEND the kernel places it whole at the end. A record
        // a full disk cut short is cut off again, unless the other process has appended since.
        if (_fd < 0)
            return;
        // The end before this record, needed to undo a partial write. It is -1 when the file
        // cannot be positioned, and then nothing is cut below.
        const off_t before = ::lseek(_fd, 0, SEEK_END);
        std::size_t done = 0;
        while (done < record.size()) {
            const ssize_t n = ::write(_fd, record.data() + done, record.size() - done);
            // A signal that interrupts the call before anything is written is no failure; the same
            // bytes are tried again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        // Cuts only when the file ends exactly where this partial record does. With 1000 bytes
        // before and 30 of 80 written, an end at 1030 is cut back to 1000; an end at 1080 means
        // that another record followed, and cutting would destroy it.
        if (done > 0 && done < record.size() && before >= 0 &&
            ::lseek(_fd, 0, SEEK_END) == before + off_t(done))
            (void)::ftruncate(_fd, before);
#endif
    }
    void close() {
#ifdef _WIN32
        if (_file)
            std::fclose(_file);
        _file = nullptr;
#else
        if (_fd >= 0)
            ::close(_fd);
        // Marks the file as closed: append then does nothing, and a second close is harmless.
        _fd = -1;
#endif
    }

private:
#ifdef _WIN32
    std::FILE* _file = nullptr;
#else
    int _fd = -1;
#endif
};

struct LogState {
    // Held by the constructor, join_parent_log, log and close while they work on the fields below.
    std::mutex mutex;
    LoggerLevel threshold = LoggerLevel::INFO;
    bool configured = false;
    bool console = false;
    LogFile file;
};

LogState& state() {
    // Built at the first call, so it exists for whichever caller comes first, even during static
    // initialisation.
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
        // Set even if the file cannot be opened below: records then still reach the console when
        // that copy is enabled.
        s.configured = true;
        s.file.close();
        // Cleared first and set again only once the file is open, so a child started after a
        // failure finds no log to join.
        qunsetenv(INHERIT_ENV);
        if (!FileManager::create_dir(Constants::log_export_path)) {
            std::cerr << "Cannot create the folder " << Constants::log_export_path
                      << "; the log is not written to a file" << std::endl;
        } else if (const int why = s.file.open(log_path()); why != 0) {
            std::cerr << "Cannot open the log file " << log_path() << ": "
                      << system_file::reason(why) << "; the log is not written to a file"
                      << std::endl;
        } else {
            // The absolute path: a child may run in another folder.
            const QString path = QFileInfo(QString::fromStdString(log_path())).absoluteFilePath();
            // Level, console switch and path, separated by semicolons: INFO with the console on
            // gives "20;1;" followed by the path. The path comes last because it may contain
            // semicolons itself.
            qputenv(INHERIT_ENV, QByteArray::number(int(level)) + ";" +
                                     (enable_console ? "1" : "0") + ";" + path.toUtf8());
        }
    }
    // Called after the lock's block has ended: the banner logs through i, and log takes the same
    // mutex, which is not recursive.
    print_banner();
}

bool Logger::join_parent_log() {
    const QByteArray value = qgetenv(INHERIT_ENV);
    // Only the first two semicolons separate fields. In "20;1;/a;b" they stand at 2 and 4, which
    // gives level 20, switch "1" and path "/a;b". An unset variable has none and ends in false.
    const int first = value.indexOf(';');
    const int second = first < 0 ? -1 : value.indexOf(';', first + 1);
    if (second < 0)
        return false;
    bool ok = false;
    const int level = value.left(first).toInt(&ok);
    const std::string path = QString::fromUtf8(value.mid(second + 1)).toStdString();
    if (!ok || path.empty())
        return false;
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.threshold = LoggerLevel(level);
    s.console = value.mid(first + 1, second - first - 1) == "1";
    // Unlike in the constructor, a file that cannot be opened leaves the log unconfigured, so the
    // console gets no records either.
    s.configured = s.file.open(path) == 0;
    return s.configured;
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
    // These records pass the threshold like any other, so a log set to WARNING or higher shows the
    // banner on standard output but does not record it.
    i("", "Platform: " + platform);
    i("", "Path: " + Architecture::get_path());
    i("", runtime);
}

std::string Logger::time_stamp() {
    const local_clock::LocalTime now = local_clock::now();
    char buf[40];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &now.calendar);
    // Appends the milliseconds after the 19 characters of date and time. The division truncates:
    // 123456 microseconds give ",123" and 999999 give ",999", so no carry into the seconds is
    // needed.
    std::snprintf(buf + n, sizeof buf - n, ",%03d", now.microsecond / 1000);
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
    // Higher numbers are more severe: with the threshold at INFO (20), DEBUG (10) is dropped and
    // WARNING (30) passes.
    if (!s.configured || int(level) < int(s.threshold))
        return;
    // Taken under the lock, so the threads of this process write their records in the order of
    // their stamps.
    const std::string stamp = time_stamp();
    const std::string text = "[" + tag + "] " + message;
    s.file.append(stamp + "," + level_name(level) + "," + text + "\n");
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
    s.file.close();
    // Processes started from now on no longer find a log to join.
    qunsetenv(INHERIT_ENV);
    s.configured = false;
    std::cout.flush();
}
