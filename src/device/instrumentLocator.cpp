/*
 * Remembers a port path together with the serial number found there at construction, and later
 * looks for the path first and the serial number second.
 */
#include "device/instrumentLocator.h"

#include <QSerialPortInfo>

#include "device/deviceLink.h"

InstrumentLocator::InstrumentLocator(std::string port) : _port(std::move(port)) {
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        if (info.systemLocation().toStdString() == _port)
            _serial = info.serialNumber().toStdString();
}

std::optional<std::string> InstrumentLocator::locate() const {
    if (DeviceLink::_is_port_available(_port))
        return _port;
    // An empty serial would match any port that reports none, so the search stops here.
    if (_serial.empty())
        return std::nullopt;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        if (info.serialNumber().toStdString() == _serial)
            return info.systemLocation().toStdString();
    return std::nullopt;
}
