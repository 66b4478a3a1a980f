/*
 * Carries one sweep from the command to the status record for both kinds of measurement. The
 * reader's result decides what follows: a whole sweep is first kept by the loop's analysis, then
 * the temperature settings are passed on, and only if both went well is the sweep analysed. A
 * whole sweep is archived even when its analysis was skipped. The analysis should take its time
 * from stamp_clock, as that is how the archive record gets the same stamp as the results.
 */
#include "acquisition/sweepStep.h"

#include "acquisition/sweepArchiving.h"
#include "common/logger.h"
#include "device/linkCommands.h"
#include "run/runMessages.h"

SweepStep::Variant SweepStep::Variant::single() {
    return {"Info: exception at serial write fail",
            "Info: exception set temperature control failed", TemperaturePauses::single(), false};
}

SweepStep::Variant SweepStep::Variant::multiscan() {
    return {"Info: exception serial write fail", "Info: set temperature control failed",
            TemperaturePauses::multiscan(), true};
}

// The pauses are read from the member _variant, as the parameter has been moved from by then;
// _variant must stay declared before _temperature.
SweepStep::SweepStep(AcquisitionParts& parts, Variant variant)
    : _parts(parts), _variant(std::move(variant)), _reader(parts.port, parts.clock, parts.report),
      _temperature(parts.port, parts.clock, _variant.pauses, parts.store) {}

void SweepStep::instrument_back() {
    _resumed = true; // the loop restarts the averaging before the next sweep
    _temperature.forget_sent();
    _port_failed = false;
}

bool SweepStep::sweep(const OvertoneSweep& s, LoopAnalysis& analysis) {
    const SweepPlan& plan = s.plan;
    const auto command = link_commands::sweep_measurement(plan.start, plan.stop, plan.step);
    SweepReadResult result;
    if (command) {
        result = _reader.read_sweep(*command, s.settings);
    } else {
        result.status = SweepStatus::write_failed;
        console(_variant.write_failed);
        Logger::i("", _variant.write_failed);
    }
    // A command that could not be made also counts as write_failed, but it says nothing about the
    // port, hence the test of command.
    _port_failed = command && (result.status == SweepStatus::write_failed ||
                               result.status == SweepStatus::port_failed);
    bool read_error = !result.ok();
    double temperature = 0;
    if (result.ok()) {
        analysis.keep(s, result);
        temperature = result.status_line.temperature;
        _control_status = result.status_line.control_status;
    }
    // Leaves before the temperature step, the analysis and the archive; the status sent reports a
    // read error with both cut-off flags down.
    if (_variant.time_out_ends_cycle && result.status == SweepStatus::timed_out) {
        _parts.sink.send(
            run::MeasurementStatus{false, false, s.counter, true, s.reported, _control_status});
        return false;
    }
    // After a failed write no temperature command is tried. A failed temperature step marks even a
    // whole sweep as a read error, which keeps it from being analysed.
    if (result.status != SweepStatus::write_failed && !_temperature._Temperature_PID_control()) {
        console(_variant.control_failed);
        Logger::i("", _variant.control_failed);
        read_error = true;
    }
    LoopAnalysis::Flags flags;
    // Without the reset, a sweep that is not analysed would be archived under the previous sweep's
    // stamp.
    _stamp.reset();
    if (!read_error) {
        // Has to come before analyse, since tracked gives the resonance of the previous sweep.
        if (const auto tracked = analysis.tracked(s))
            _tracking_file.report(_parts.store.set_tracked_peak(s.overtone, *tracked),
                                  "; the sweeps follow the resonance all the same");
        flags = analysis.analyse(s, result, temperature);
    }
    // Tests the sweep itself and not read_error. _resumed is cleared only here, so failed sweeps
    // after a reconnection leave the mark for the first whole one.
    if (result.ok()) {
        if (_parts.archive)
            _parts.archive->keep(s, result, _stamp.value_or(analysis::local_epoch_stamp()),
                                 !read_error, _resumed);
        _resumed = false;
    }
    _parts.sink.send(run::MeasurementStatus{flags.left, flags.right, s.counter, read_error,
                                            s.reported, _control_status});
    return true;
}

// The closure holds this, so the step must outlive the clock. If the clock is asked more than once
// in a sweep, the last stamp is the one archived.
analysis::StampClock SweepStep::stamp_clock() {
    return [this] { return *(_stamp = analysis::local_epoch_stamp()); };
}
