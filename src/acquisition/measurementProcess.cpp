/*
 * Provides the groundwork of the measurement loops: the link settings and the overtone selection
 * are fixed before a loop starts, the baseline is fitted once at its start, and a port failure
 * between sweeps is answered here. A missing calibration or a failed fit becomes a message and an
 * empty result, so the caller only has to test what it gets back.
 */
#include "acquisition/measurementProcess.h"

#include "acquisition/reconnection.h"
#include "acquisition/sweepStep.h"
#include "analysis/polyfit.h"
#include "common/logger.h"

void MeasurementProcess::configure(const std::string& port, const std::string& speed) {
    apply_link_settings(port, Constants::serial_timeout_ms, Constants::serial_writetimeout_ms);
    _selection = select_overtone(speed, _store);
}

bool MeasurementProcess::open(const std::string& port, const std::string& speed, double timeout,
                              double writeTimeout) {
    configure(port, speed);
    // The configure call has just applied the default timeouts; this one replaces them with the
    // caller's.
    apply_link_settings(port, timeout, writeTimeout);
    // A selection error is only printed here, and the return value speaks of the port alone.
    if (_selection.error)
        console("Warning: " + *_selection.error);
    else if (_selection.warning)
        console(*_selection.warning);
    const bool available = _is_port_available(port);
    console(python_bool(available));
    return available;
}

std::optional<std::vector<double>>
MeasurementProcess::baseline_coeffs(const InstrumentStore& store) {
    const auto calibration = store.load_calibration();
    if (!calibration) {
        give_up(calibration.error() + "; run a Calibration first");
        return std::nullopt;
    }
    try {
        return analysis::baseline_coeffs(calibration->frequency, calibration->magnitude);
    } catch (const std::exception& e) {
        give_up("the baseline of the calibration cannot be fitted: " + std::string(e.what()));
        return std::nullopt;
    }
}

void MeasurementProcess::give_up(const std::string& why) {
    console("Warning: " + why);
    Logger::e("", why);
}

bool MeasurementProcess::resume(Reconnection& reconnection, SweepStep& step,
                                LoopAnalysis& analysis) {
    switch (reconnection.after_port_failure()) {
    case Reconnection::ReconnectOutcome::still_there:
        // The port opened again at once, so the averages and the instrument's settings are left as
        // they are.
        return true;
    case Reconnection::ReconnectOutcome::back:
        step.instrument_back();
        analysis.restart_averaging();
        return true;
    case Reconnection::ReconnectOutcome::stopped:
        break;
    }
    return false;
}
