#pragma once

#include "device/deviceLink.h"
#include "device/serialTransport.h"

#include <QSerialPort>

// The instrument's port through Qt SerialPort, used without an event loop: every wait is
// a blocking wait on the port, so the acquisition child and the window's one-shot commands
// can both use it.
class SerialPortTransport : public SerialTransport {
public:
    SerialPortTransport() = default;
    explicit SerialPortTransport(const LinkSettings& settings) { configure(settings); }

    // Applies the settings; the port stays closed until open().
    void configure(const LinkSettings& settings);
    const LinkSettings& settings() const { return _settings; }

    bool open() override;
    void close() override;
    bool is_open() const override;
    bool write(const std::string& bytes) override;
    std::optional<std::string> read_waiting() override;
    void wait_for_bytes(int timeout_ms) override;
    bool discard_buffers() override;

private:
    bool port_failed() const;

    LinkSettings _settings;
    QSerialPort _port;
};
