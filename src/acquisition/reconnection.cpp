/*
 * Closes the failed port and tries it once more at once; if that does not work, it announces the
 * loss and retries until the port opens or the exit flag is raised.
 */
#include "acquisition/reconnection.h"

#include "run/runMessages.h"

Reconnection::Reconnection(AcquisitionParts& parts, std::string port)
    : _parts(parts), _port(std::move(port)) {}

bool Reconnection::listed() {
    return _parts.instrument_listed ? _parts.instrument_listed() : _parts.port_listed();
}

void Reconnection::report(const std::string& text) {
    _parts.report.console(text);
    _parts.report.log(text);
}

Reconnection::ReconnectOutcome Reconnection::after_port_failure() {
    _parts.port.close();
    if (_parts.port_listed() && _parts.port.open())
        return ReconnectOutcome::still_there;
    // The loss is in the channel before it is told: a Stop right after the words still
    // marks it.
    _parts.sink.send(run::LinkState{false});
    _parts.sink.flush();
    report("Info: the instrument at " + _port + " has gone; waiting for it to come back");
    while (!_parts.exit.is_set()) {
        // The lookup must come first, since it may point the transport to a new port name. An
        // instrument that is listed but cannot be opened yet is tried again after the sleep.
        if (listed() && _parts.port.open()) {
            _parts.sink.send(run::LinkState{true});
            _parts.sink.flush();
            report("Info: the instrument is back; the run goes on");
            return ReconnectOutcome::back;
        }
        _parts.clock.sleep(kRetrySeconds);
    }
    return ReconnectOutcome::stopped;
}
