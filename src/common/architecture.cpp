/*
 * Answers questions about the operating system, the executable's folder and the Qt version through
 * static methods without shared state. The system type is derived from the text of get_os_name(),
 * so a change to that text can change what get_os() returns.
 */
#include "common/architecture.h"

#include <QtGlobal>

#include <QSysInfo>
#include <QVersionNumber>

#include <array>
#include <filesystem>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_MACOS)
#include <mach-o/dyld.h>
#include <sys/utsname.h>
#else
#include <sys/utsname.h>
#endif

std::string Architecture::get_os_name() {
#if defined(Q_OS_WIN)
    return "Windows-" + QSysInfo::productVersion().toStdString() + "-" +
           QSysInfo::kernelVersion().toStdString();
#else
    struct utsname u {};
    // When uname() fails, Qt's product name stands in, and os_from_description() then has to find
    // its keyword in that text.
    if (uname(&u) != 0)
        return QSysInfo::prettyProductName().toStdString();
    return std::string(u.sysname) + "-" + u.release + "-" + u.version;
#endif
}

OSType Architecture::os_from_description(const std::string& description) {
    // The search is case-sensitive and covers the whole text, and the order of the rules settles a
    // text that holds several names. "Darwin-23.1.0-Darwin Kernel" passes the first two rules and
    // gives macosx.
    static const std::array<std::pair<const char*, OSType>, 4> rules = {{
        {"Linux", OSType::linux},
        {"Windows", OSType::windows},
        {"Darwin", OSType::macosx},
        {"macOS", OSType::macosx},
    }};
    for (const auto& [text, os] : rules)
        if (description.find(text) != std::string::npos)
            return os;
    return OSType::unknown;
}

OSType Architecture::get_os() {
    return os_from_description(get_os_name());
}

std::string Architecture::get_path() {
    // The error code overloads report failure here instead of throwing, so a failed lookup can end
    // in a fallback.
    std::error_code ec;
#if defined(Q_OS_WIN)
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    if (n > 0)
        return std::filesystem::path(std::wstring(buffer, n)).parent_path().string();
#elif defined(Q_OS_MACOS)
    char buffer[4096];
    uint32_t size = sizeof(buffer);
    if (_NSGetExecutablePath(buffer, &size) == 0)
        return std::filesystem::canonical(buffer, ec).parent_path().string();
#else
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        return exe.parent_path().string();
#endif
    // Reached when the platform gave no executable path; the working directory is used instead,
    // which need not be the program's folder.
    return std::filesystem::current_path(ec).string();
}

std::string Architecture::get_runtime_version() {
    // Going through QVersionNumber always yields three numbers: a suffix is cut off and a missing
    // part counts as 0, so "6.5" would become "6.5.0".
    const QVersionNumber v = QVersionNumber::fromString(QString::fromLatin1(qVersion()));
    return std::to_string(v.majorVersion()) + "." + std::to_string(v.minorVersion()) + "." +
           std::to_string(v.microVersion());
}

bool Architecture::version_at_least(const std::string& version, int major, int minor) {
    const QVersionNumber v = QVersionNumber::fromString(QString::fromStdString(version));
    return v.majorVersion() >= major && v.minorVersion() >= minor;
}

bool Architecture::is_runtime_version(int major, int minor) {
    return version_at_least(get_runtime_version(), major, minor);
}
