/*
 * Runs the loop that measures the overtones of the peak list in turn. Each cycle plans its sweeps
 * afresh from the store and passes them one by one to SweepStep, together with the MultiscanSweeps
 * object that stores, analyses and tracks them. That object lives for the whole run, so its state
 * carries over from cycle to cycle until a reconnection restarts the averaging. The loop ends on
 * the exit flag, on a planning failure or when the wait for a lost instrument is stopped.
 */
#include "acquisition/multiscanProcess.h"

#include "acquisition/channelResultSink.h"
#include "acquisition/reconnection.h"
#include "acquisition/sweepStep.h"
#include "analysis/measurementAnalysis.h"
#include "common/fileStorage.h"
#include "common/logger.h"

namespace {

// Every overtone's analysis, and each good sweep stored as the overtone's sweep file.
class MultiscanSweeps : public LoopAnalysis {
public:
    MultiscanSweeps(run::Sink& sink, const std::vector<double>& coeffs, std::string sweep_folder,
                    analysis::StampClock stamps, const analysis::Settings& settings)
        : _results(sink), _analysis(_results, std::move(stamps)), _coeffs(coeffs),
          _sweep_folder(std::move(sweep_folder)) {
        _analysis.set_settings(settings);
    }

    void keep(const OvertoneSweep& s, const SweepReadResult& sweep) override {
        // A short reply is a failed read, so every point of a stored sweep arrived.
        const int samples = s.settings.samples;
        std::vector<double> frequency(std::size_t(samples), 0.0);
        // Point i lies at start + i * step, so the last one is at start + (samples - 1) * step.
        // Multiplying instead of adding step repeatedly keeps rounding errors from piling up along
        // the axis.
        for (int i = 0; i < samples; ++i)
            frequency[std::size_t(i)] = s.plan.start + double(i) * s.plan.step;
        // Index 0 is stored under overtone number 1, index 1 under 3 and index 2 under 5. A failed
        // write is reported below and the measurement goes on.
        const Status saved = FileStorage::TXT_sweeps_save(2 * s.overtone + 1, _sweep_folder,
                                                          frequency, sweep.magnitude, sweep.phase);
        if (!saved) {
            console("Warning: " + saved.error());
            // Once per run: a folder that cannot be written fails every sweep.
            if (!_sweep_file_failure_logged)
                Logger::w("", saved.error());
            _sweep_file_failure_logged = true;
        }
    }
    std::optional<double> tracked(const OvertoneSweep& s) const override {
        return _analysis.freq_res_current(s.overtone);
    }
    Flags analyse(const OvertoneSweep& s, const SweepReadResult& sweep,
                  double temperature) override {
        const SweepPlan& plan = s.plan;
        const int j = s.overtone;
        _analysis.elaborate_multi(s.counter, j, _coeffs, plan.grid, s.settings.samples,
                                  sweep.magnitude, sweep.phase, temperature, plan.sg_window,
                                  plan.spline_points, plan.spline_factor);
        // An exception from the sweep curves is printed and goes no further, so the flags are
        // still returned.
        try {
            _analysis.elaborate_ampli_phase_multi(j, _coeffs, plan.grid, sweep.magnitude,
                                                  sweep.phase);
        } catch (const std::exception& e) {
            console("Info: exception in the sweep lists of overtone " + std::to_string(j) + ": " +
                    e.what());
        }
        return take_flags(_analysis);
    }
    void restart_averaging() override { _analysis.restart_averaging(); }

private:
    // Must stay declared before _analysis: members are initialised in declaration order, and
    // _analysis is constructed with this sink.
    ChannelResultSink _results;
    analysis::MultiscanAnalysis _analysis;
    // Refers to the baseline held by the run method, which is declared there before this object
    // and so outlives it.
    const std::vector<double>& _coeffs;
    std::string _sweep_folder;
    bool _sweep_file_failure_logged = false;
};

} // namespace

std::optional<std::string> MultiscanProcess::readiness() const {
    if (_selection.error)
        return _selection.error;
    // These plans are made only to learn whether planning works; they are dropped, and the loop
    // makes its own in each cycle.
    const auto plans = get_frequencies(Constants::argument_default_samples);
    if (!plans)
        return plans.error();
    return std::nullopt;
}

Result<std::vector<SweepPlan>> MultiscanProcess::get_frequencies(int samples) const {
    return _store.plan_all(PeakList::calibrated, samples);
}

void MultiscanProcess::run(AcquisitionParts& parts) {
    const auto baseline = baseline_coeffs(parts.store);
    if (!baseline)
        return;
    if (!parts.port_listed())
        return;
    const int samples = Constants::argument_default_samples;
    const auto peaks = parts.store.load_peaks();
    if (!peaks)
        return give_up(peaks.error());
    const int n = int(peaks->size());
    if (!parts.port.open())
        return give_up("the port " + _link.port + " cannot be opened");

    // The analysis takes its stamp clock from the step, so the step is built first and, as an
    // earlier local, is destroyed after the analysis.
    SweepStep step(parts, SweepStep::Variant::multiscan());
    MultiscanSweeps analysis(parts.sink, *baseline, parts.store.sweep_data_path(),
                             step.stamp_clock(), parts.analysis);
    Reconnection reconnection(parts, _link.port);

    console("Buffering and processing early raw data...");
    int k = 0;
    bool stopped = false;
    while (!parts.exit.is_set()) {
        // Since k starts at 0, the first Constants::environment cycles use the calibrated peaks.
        // If that constant were 3, cycles 0, 1 and 2 would use them and cycle 3 would be the first
        // on the tracked peaks.
        const PeakList list = k < Constants::environment ? PeakList::calibrated : PeakList::tracked;
        const auto plans = parts.store.plan_all(list, samples);
        if (!plans) {
            give_up(plans.error());
            break;
        }
        // The peak count was read once before the loop, while the plans are new in each cycle, so
        // both limits are needed to stay inside the list: with 5 peaks and 3 plans, j runs from 0
        // to 2.
        for (int j = 0; j < n && j < int(plans->size()); ++j) {
            // The sweep only refers to its plan, so it must not be used after this cycle's plans
            // are gone.
            const OvertoneSweep sweep{(*plans)[std::size_t(j)],
                                      SweepReadSettings::multiscan(j, samples), k, j, j};
            if (!step.sweep(sweep, analysis))
                break; // the rest of this cycle is not swept
            // An instrument that has gone and come back starts a new cycle.
            if (step.port_failed()) {
                // The break leaves only the inner loop, so this flag carries a stop to the outer
                // one. After a successful resume the next cycle begins again at index 0.
                stopped = !resume(reconnection, step, analysis);
                break;
            }
            // Tested between overtones, so a stop does not wait for the rest of the cycle.
            if (parts.exit.is_set())
                break;
        }
        // A cycle that was cut short counts too, so no two cycles share a counter value.
        ++k;
        if (stopped)
            break;
    }
    parts.port.close();
}
