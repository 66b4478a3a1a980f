/*
 * Sweeps one overtone repeatedly over a serial link and reports each pass. After the baseline,
 * port check and port opening, each pass of run() plans the frequencies, reads a sweep, runs the
 * temperature control, analyses the data and sends a status. Planning starts from the calibrated
 * peak and later follows the tracked peak, which the loop itself writes back to the store. A
 * failed read or control step costs that pass its analysis, while a failed plan ends the run.
 */
#include "processors/serialProcess.h"

#include <array>

#include "analysis/measurementAnalysis.h"
#include "common/instrumentFiles.h"
#include "common/logger.h"
#include "processors/channelResultSink.h"
#include "processors/channels/runMessages.h"
#include "processors/linkCommands.h"
#include "processors/serialPortTransport.h"
#include "processors/sweepReader.h"
#include "processors/temperatureStep.h"

void SerialProcess::configure(const std::string& port, const std::string& speed) {
    // The index is copied here and the planning methods read the copy, so a later change of
    // _selection has no effect until the next configure.
    MeasurementProcess::configure(port, speed);
    _overtone_int = _selection.index;
}

std::optional<std::string> SerialProcess::readiness() const {
    if (_selection.error)
        return _selection.error;
    // Planning as a trial with run()'s own sample count brings up the error that would end its
    // first pass, before the run starts. An empty result means ready.
    const auto plan = get_frequencies(Constants::argument_default_samples);
    if (!plan)
        return plan.error();
    return std::nullopt;
}

Result<SweepPlan> SerialProcess::get_frequencies(int samples) const {
    return _store.plan_overtone(PeakList::calibrated, _overtone_int, samples);
}

Result<SweepPlan> SerialProcess::get_frequencies_RT(int samples, int overtone) const {
    return _store.plan_overtone(PeakList::tracked, overtone, samples);
}

void SerialProcess::run() {
    bool left_flag = false, right_flag = false, read_error = false;

    const auto baseline = baseline_coeffs();
    if (!baseline)
        return;
    const std::vector<double>& coeffs = *baseline;

    if (!_is_port_available(_link.port))
        return;
    SerialPortTransport port(_link);
    if (!port.open())
        return give_up("the port " + _link.port + " cannot be opened");

    SteadyClock clock;
    ConsoleLinkReport report;
    SweepReader reader(port, clock, report);
    TemperatureStep temperature(port, clock, TemperaturePauses::single(), _store);
    ChannelResultSink sink(*_sink);
    analysis::SingleMeasurementAnalysis analysis(sink);

    const int samples = Constants::argument_default_samples;
    console("Buffering and processing early raw data...");
    // Kept outside the loop, so a pass whose sweep fails reports the last status code that was
    // read, or 0 if none has been.
    double control_status = 0;
    int k = 0;
    int pass = 0;
    while (!_exit.is_set()) {
        ++pass;
        // pass is raised before this test: if environment were 3, passes 1 and 2 would use the
        // calibrated peak and pass 3 would be the first on the tracked one. Failed passes count
        // too.
        const auto plan = pass < Constants::environment
                              ? get_frequencies(samples)
                              : get_frequencies_RT(samples, _overtone_int);
        if (!plan) {
            give_up(plan.error());
            // Leaves by break rather than return so that the port is still closed below. No status
            // is sent for this pass.
            break;
        }
        const auto command = LinkCommands::sweep_measurement(plan->start, plan->stop, plan->step);
        SweepReadResult sweep;
        if (command) {
            sweep = reader.read_sweep(*command, SweepReadSettings::single(samples));
        } else {
            // Without a command nothing went out, so this counts as a failed write, which also
            // skips the temperature control below.
            sweep.status = SweepStatus::write_failed;
            console("Info: exception at serial write fail");
            Logger::i("", "Info: exception at serial write fail");
        }
        read_error = !sweep.ok();
        double temperature_value = 0;
        if (sweep.ok()) {
            temperature_value = sweep.status_line.temperature;
            control_status = sweep.status_line.control_status;
        }
        if (sweep.status != SweepStatus::write_failed) {
            if (!temperature._Temperature_PID_control()) {
                console("Info: exception set temperature control failed");
                Logger::i("", "Info: exception set temperature control failed");
                read_error = true;
            }
        }
        if (!read_error) {
            // Asked before elaborate receives this sweep, so the peak comes from earlier ones.
            // This pass's plan is already made; the stored peak can first matter to the next.
            if (const auto tracked = analysis.freq_res_current())
                _store.set_tracked_peak(_overtone_int, *tracked);
            analysis.elaborate(k, coeffs, plan->grid, samples, sweep.magnitude, sweep.phase,
                               temperature_value, plan->sg_window, plan->spline_points,
                               plan->spline_factor);
            left_flag = analysis.left_flag();
            right_flag = analysis.right_flag();
            analysis.clear_flags();
        }
        _sink->send(run::MeasurementStatus{left_flag, right_flag, k, read_error, std::nullopt,
                                           control_status});
        // Cleared for each pass, because a pass without analysis does not set the cut-off flags
        // and would repeat the previous ones.
        left_flag = right_flag = read_error = false;
        ++k;
    }
    port.close();
}
