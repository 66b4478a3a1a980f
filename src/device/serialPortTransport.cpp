/*
 * Moves bytes between the program and one serial port, framed as 8 data bits, no parity, one stop
 * bit. configure() must come before open(), which uses whatever name and speed were set last. An
 * expired wait is treated as a quiet line and its error is cleared by the reading methods, while
 * other errors are left standing for port_failed() to find.
 */
#include "device/serialPortTransport.h"

#include <QElapsedTimer>

void SerialPortTransport::configure(const LinkSettings& settings) {
    _settings = settings;
    // open() returns early on an open port, so without this close the old device would stay in use
    // after a change of port name.
    if (_port.isOpen())
        _port.close();
    _port.setPortName(QString::fromStdString(settings.port));
    _port.setBaudRate(settings.speed);
    _port.setDataBits(QSerialPort::Data8);
    _port.setParity(QSerialPort::NoParity);
    _port.setStopBits(QSerialPort::OneStop);
    _port.setFlowControl(QSerialPort::NoFlowControl);
}

bool SerialPortTransport::open() {
    if (_port.isOpen())
        return true;
    _port.clearError();
    return _port.open(QIODevice::ReadWrite);
}

void SerialPortTransport::close() {
    if (_port.isOpen())
        _port.close();
}

bool SerialPortTransport::is_open() const {
    return _port.isOpen();
}

bool SerialPortTransport::port_failed() const {
    const auto error = _port.error();
    return error != QSerialPort::NoError && error != QSerialPort::TimeoutError;
}

bool SerialPortTransport::write(const std::string& bytes) {
    if (!_port.isOpen())
        return false;
    // The port only queues the bytes here; the loop below waits until they have drained.
    const auto size = qint64(bytes.size());
    if (_port.write(bytes.data(), size) != size)
        return false;
    const int limit_ms = int(_settings.write_timeout * 1000);
    QElapsedTimer timer;
    timer.start();
    while (_port.bytesToWrite() > 0) {
        // The time-out covers the whole write, not each wait: with a limit of 1000 ms and 300 ms
        // gone, the next wait gets at most 700 ms.
        const qint64 left = limit_ms - timer.elapsed();
        if (left <= 0 || !_port.waitForBytesWritten(int(left)))
            return false;
    }
    return !port_failed();
}

std::optional<std::string> SerialPortTransport::read_waiting() {
    if (!_port.isOpen())
        return std::nullopt;
    // Without an event loop the port only fetches bytes from the system when asked to
    // wait; a zero wait takes what is there without blocking.
    _port.waitForReadyRead(0);
    // Must run after the zero wait, which can raise an error itself; an empty string later means a
    // quiet line, not a failure.
    if (port_failed())
        return std::nullopt;
    if (_port.error() == QSerialPort::TimeoutError)
        _port.clearError();
    const QByteArray bytes = _port.readAll();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

void SerialPortTransport::wait_for_bytes(int timeout_ms) {
    // The port's wait is for new bytes, so with some already buffered it could block for the full
    // time-out.
    if (!_port.isOpen() || _port.bytesAvailable() > 0)
        return;
    _port.waitForReadyRead(timeout_ms);
    if (_port.error() == QSerialPort::TimeoutError)
        _port.clearError();
}

bool SerialPortTransport::discard_buffers() {
    return _port.isOpen() && _port.clear(QSerialPort::AllDirections);
}
