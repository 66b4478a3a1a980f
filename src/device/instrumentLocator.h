#pragma once

#include <optional>
#include <string>

// Finds the instrument of a run again after it has gone: at its port path while that is
// listed, or, on real hardware, at whichever port now has the USB serial number it had at
// the start (a device plugged in again may get another name).
class InstrumentLocator {
public:
    // Notes the serial number of the port now; a pseudo-terminal has none.
    explicit InstrumentLocator(std::string port);

    // The port the instrument is at now; nothing while it is absent.
    std::optional<std::string> locate() const;

private:
    std::string _port;
    std::string _serial;
};
