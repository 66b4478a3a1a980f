/*
 * Lists the serial ports at which the instrument may be found and tells whether a given port is
 * among them. A pattern from the environment comes first; otherwise the system decides between a
 * file name pattern and a search by USB identifiers. Nothing is cached, so each call shows the
 * ports as they are at that moment.
 */
#include "device/deviceLink.h"

#include "common/architecture.h"

#include <QDir>
#include <QSerialPortInfo>
#include <QString>

#include <algorithm>
#include <cstdlib>

namespace {

std::vector<std::string> windows_ports() {
    std::vector<std::string> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (!info.hasVendorIdentifier() || !info.hasProductIdentifier())
            continue;
        // The prefix is compared as text, so the number format matters: 0x483 is padded to 0483,
        // and toUpper turns 16c0 into 16C0.
        const QString hwid = QStringLiteral("USB VID:PID=%1:%2")
                                 .arg(info.vendorIdentifier(), 4, 16, QChar('0'))
                                 .arg(info.productIdentifier(), 4, 16, QChar('0'))
                                 .toUpper();
        if (hwid.startsWith(QLatin1String(DeviceLink::WINDOWS_HWID_PREFIX)))
            ports.push_back(info.portName().toStdString());
    }
    return ports;
}

} // namespace

std::optional<std::string> DeviceLink::port_glob_override() {
    const char* value = std::getenv(PORT_GLOB_ENV);
    // A variable that is set but empty counts as not set.
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

std::vector<std::string> DeviceLink::glob(const std::string& pattern) {
    // "/dev/ttyACM*" splits into "/dev/" and "ttyACM*". The slash stays with the folder so that
    // folder + file gives the full path again; a pattern without a slash searches the current
    // directory and returns bare names.
    const std::size_t cut = pattern.find_last_of('/');
    const std::string folder = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    if (name.empty())
        return {};

    // Device nodes count as "system" entries for QDir; dangling links are skipped like the
    // shell's glob would not open them either.
    const QDir dir(folder.empty() ? QStringLiteral(".") : QString::fromStdString(folder));
    const auto entries = dir.entryInfoList(
        {QString::fromStdString(name)},
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);

    std::vector<std::string> paths;
    const bool hidden_wanted = name.front() == '.';
    for (const QFileInfo& entry : entries) {
        const std::string file = entry.fileName().toStdString();
        // QDir::Hidden lists dot files too; as in a shell, they count only when the pattern itself
        // starts with a dot.
        if (!hidden_wanted && file.front() == '.')
            continue;
        if (!entry.exists())
            continue;
        paths.push_back(folder + file);
    }
    return paths;
}

std::vector<std::string> DeviceLink::get_ports(OSType os) {
    if (const auto pattern = port_glob_override())
        return glob(*pattern);
    switch (os) {
    case OSType::macosx:
        return glob(MACOS_PATTERN);
    case OSType::linux:
        return glob(LINUX_PATTERN);
    default:
        return windows_ports();
    }
}

std::vector<std::string> DeviceLink::get_ports() {
    return get_ports(Architecture::get_os());
}

bool DeviceLink::_is_port_available(const std::string& port) {
    const auto ports = get_ports();
    // Compares whole strings, so the port must be spelt as get_ports returns it.
    return std::find(ports.begin(), ports.end(), port) != ports.end();
}
