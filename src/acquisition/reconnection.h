#pragma once

#include <string>

#include "acquisition/acquisitionParts.h"

// What a measurement loop does when its port fails: it tells a hiccup (the port opens again
// at once) from an instrument that has gone, and waits for a gone one to come back, telling
// the window on the status channel when it goes and when it is back. The exit event ends
// the wait.
class Reconnection {
public:
    // Between two tries to open the port while the instrument is away.
    static constexpr double kRetrySeconds = 0.5;
    enum class ReconnectOutcome { still_there, back, stopped };

    Reconnection(AcquisitionParts& parts, std::string port);

    // After a sweep whose port failed: the port is closed and opened again, now or once the
    // instrument is back.
    ReconnectOutcome after_port_failure();

private:
    bool listed();
    void report(const std::string& text);

    AcquisitionParts& _parts;
    std::string _port;
};
