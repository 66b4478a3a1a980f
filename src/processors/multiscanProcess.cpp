/*
 * Measures several overtones in turn, cycle after cycle, until a stop is requested. Each cycle
 * plans its sweeps from the stored peaks; each sweep is then read from the serial port, saved as
 * text, followed by a temperature control step and analysed. Analysis results reach the channels
 * through the sink adapter, while a status message closes each attempted sweep, failed or not. The
 * analysis object lives for the whole run, and the peaks it finds are stored to steer later
 * cycles.
 */
#include "processors/multiscanProcess.h"

#include <array>

#include "analysis/measurementAnalysis.h"
#include "common/fileStorage.h"
#include "common/instrumentFiles.h"
#include "common/logger.h"
#include "common/switcher.h"
#include "processors/channelResultSink.h"
#include "processors/channels/runMessages.h"
#include "processors/linkCommands.h"
#include "processors/serialPortTransport.h"
#include "processors/sweepReader.h"
#include "processors/temperatureStep.h"

// Nothing means ready. An error from the peak selection comes first; otherwise a trial plan is
// made from the calibrated peaks and discarded, so unusable peaks show up before a run starts.
std::optional<std::string> MultiscanProcess::readiness() const {
    if (_selection.error)
        return _selection.error;
    const auto plans = get_frequencies(Constants::argument_default_samples);
    if (!plans)
        return plans.error();
    return std::nullopt;
}

Result<std::vector<SweepPlan>> MultiscanProcess::get_frequencies(int samples) const {
    return _store.plan_all(PeakList::calibrated, samples);
}

// Same plan as above but around the tracked peaks, which the run itself updates, so the sweep
// ranges can follow a drifting resonance.
Result<std::vector<SweepPlan>> MultiscanProcess::get_frequencies_RT(int samples) const {
    return _store.plan_all(PeakList::tracked, samples);
}

Result<std::vector<double>> MultiscanProcess::get_readFREQ(int samples, int overtone) const {
    const auto plan = _store.plan_overtone(PeakList::calibrated, overtone, samples);
    if (!plan)
        return Result<std::vector<double>>::failure(plan.error());
    return plan->grid;
}

// Looks up one overtone's sweep range, smoothing window and spline factor for the given peaks;
// nothing when the switcher has no row for it.
std::optional<std::tuple<double, double, int, double>>
MultiscanProcess::getMultiscanParameters_5Mhz(const std::vector<double>& peaks, int overtone) {
    const auto row = Overtone_Switcher_5MHz(peaks).overtone5MHz_to_freq_range(overtone);
    if (!row)
        return std::nullopt;
    return std::make_tuple(row->start, row->stop, row->sg_window, row->spline_factor);
}

std::optional<std::tuple<double, double, int, double>>
MultiscanProcess::getMultiscanParameters_10Mhz(const std::vector<double>& peaks, int overtone) {
    const auto row = Overtone_Switcher_10MHz(peaks).overtone10MHz_to_freq_range(overtone);
    if (!row)
        return std::nullopt;
    return std::make_tuple(row->start, row->stop, row->sg_window, row->spline_factor);
}

// Checks run from the stored data to the hardware: baseline, port availability, peaks, then
// opening the port. Each failure ends the run before anything is swept.
void MultiscanProcess::run() {
    bool left_flag = false, right_flag = false, read_error = false;

    const auto baseline = baseline_coeffs();
    if (!baseline)
        return;
    const std::vector<double>& coeffs = *baseline;

    if (!_is_port_available(_link.port))
        return;
    const int samples = Constants::argument_default_samples;
    const auto peaks = _store.load_peaks();
    if (!peaks)
        return give_up(peaks.error());
    const int n = int(peaks->size());

    SerialPortTransport port(_link);
    if (!port.open())
        return give_up("the port " + _link.port + " cannot be opened");
    SteadyClock clock;
    ConsoleLinkReport report;
    SweepReader reader(port, clock, report);
    TemperatureStep temperature(port, clock, TemperaturePauses::multiscan(), _store);
    ChannelResultSink sink(*_sink);
    analysis::MultiscanAnalysis analysis(sink);
    const std::string sweep_folder = _store.sweep_data_path();

    console("Buffering and processing early raw data...");
    // Kept outside the loops, so a failed sweep reports the control status of the last good one.
    double control_status = 0;
    bool sweep_file_failure_logged = false;
    int k = 0;
    while (!_exit.is_set()) {
        // Plans are made anew each cycle. The first cycles, k from 0 up to Constants::environment
        // − 1, stay on the calibrated peaks; from then on the tracked ones are used.
        const auto plans =
            k < Constants::environment ? get_frequencies(samples) : get_frequencies_RT(samples);
        if (!plans) {
            give_up(plans.error());
            break;
        }
        // n was fixed at the start while the plans are reloaded, so both bounds are needed to keep
        // the index inside the current plans.
        for (int j = 0; j < n && j < int(plans->size()); ++j) {
            const SweepPlan& plan = (*plans)[std::size_t(j)];
            const auto command = LinkCommands::sweep_measurement(plan.start, plan.stop, plan.step);
            SweepReadResult sweep;
            if (command) {
                sweep = reader.read_sweep(*command, SweepReadSettings::multiscan(j, samples));
            } else {
                // No command could be built for this range, so nothing is sent; marking it as a
                // failed write gives it the same path as a real one, including the skipped
                // temperature step.
                sweep.status = SweepStatus::write_failed;
                console("Info: exception serial write fail");
                Logger::i("", "Info: exception serial write fail");
            }
            read_error = !sweep.ok();
            const bool timed_out = sweep.status == SweepStatus::timed_out;
            double temperature_value = 0;
            if (sweep.ok()) {
                // A short reply is a failed read, so every point of a stored sweep arrived.
                std::vector<double> frequency(std::size_t(samples), 0.0);
                for (int i = 0; i < samples; ++i)
                    frequency[std::size_t(i)] = plan.start + double(i) * plan.step;
                // Files are numbered by odd harmonic: j = 0, 1, 2 become 1, 3, 5. A failed save is
                // only a warning, and the sweep is still analysed.
                const Status saved = FileStorage::TXT_sweeps_save(
                    2 * j + 1, sweep_folder, frequency, sweep.magnitude, sweep.phase);
                if (!saved) {
                    console("Warning: " + saved.error());
                    // Once per run: a folder that cannot be written fails every sweep.
                    if (!sweep_file_failure_logged)
                        Logger::w("", saved.error());
                    sweep_file_failure_logged = true;
                }
                temperature_value = sweep.status_line.temperature;
                control_status = sweep.status_line.control_status;
            }
            if (timed_out) {
                // Sent here because the break skips the regular status below.
                _sink->send(
                    run::MeasurementStatus{left_flag, right_flag, k, true, j, control_status});
                left_flag = right_flag = read_error = false;
                // With three overtones, a timeout at j = 1 skips j = 2; k still rises and the next
                // cycle starts again at j = 0.
                break; // the rest of this cycle is not swept
            }
            // Runs even after other failed reads, but not when the command could not be written.
            // If it fails, the sweep counts as an error and is not analysed, although its file may
            // already be saved.
            if (sweep.status != SweepStatus::write_failed &&
                !temperature._Temperature_PID_control()) {
                console("Info: set temperature control failed");
                Logger::i("", "Info: set temperature control failed");
                read_error = true;
            }
            if (!read_error) {
                // Asked before this sweep is analysed, so the stored peak comes from earlier
                // sweeps; without a value the tracked peak stays as it was.
                if (const auto tracked = analysis.freq_res_current(j))
                    _store.set_tracked_peak(j, *tracked);
                analysis.elaborate_multi(k, j, coeffs, plan.grid, samples, sweep.magnitude,
                                         sweep.phase, temperature_value, plan.sg_window,
                                         plan.spline_points, plan.spline_factor);
                // A failure in these lists is printed and goes no further: the flags are still
                // collected and the status does not report a read error.
                try {
                    analysis.elaborate_ampli_phase_multi(j, coeffs, plan.grid, sweep.magnitude,
                                                         sweep.phase);
                } catch (const std::exception& e) {
                    console("Info: exception in the sweep lists of overtone " + std::to_string(j) +
                            ": " + e.what());
                }
                left_flag = analysis.left_flag();
                right_flag = analysis.right_flag();
                // The analysis object is shared by all overtones, so its flags are cleared once
                // copied, lest the next overtone report them too.
                analysis.clear_flags();
            }
            _sink->send(
                run::MeasurementStatus{left_flag, right_flag, k, read_error, j, control_status});
            left_flag = right_flag = read_error = false;
            // Checked between overtones as well, so a stop need not wait for the rest of the
            // cycle.
            if (_exit.is_set())
                break;
        }
        ++k;
    }
    port.close();
}
