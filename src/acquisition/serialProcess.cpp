/*
 * Measures one overtone over and over. The index fixed during configuration selects the sweep plan
 * and sets up the analysis, so configuration must come before the readiness check and the run.
 * Each pass plans its sweep again from the store, first from the calibrated and later from the
 * tracked peaks, and hands it to SweepStep with an analysis object that lasts for the whole run.
 */
#include "acquisition/serialProcess.h"

#include "acquisition/channelResultSink.h"
#include "acquisition/reconnection.h"
#include "acquisition/sweepStep.h"
#include "analysis/measurementAnalysis.h"
#include "common/logger.h"

void SerialProcess::configure(const std::string& port, const std::string& speed) {
    MeasurementProcess::configure(port, speed);
    // The base call above makes the selection, so the index can be copied only after it.
    _overtone_int = _selection.index;
}

namespace {

// The tracked overtone's analysis: the filtered curve, the resonance and its bandwidth.
class SingleSweeps : public LoopAnalysis {
public:
    SingleSweeps(run::Sink& sink, const std::vector<double>& coeffs, analysis::StampClock stamps,
                 const analysis::Settings& settings, int overtone)
        : _results(sink), _analysis(_results, std::move(stamps)), _coeffs(coeffs) {
        _analysis.set_settings(settings);
        _analysis.set_overtone(overtone);
    }

    // The sweep argument is not needed, because this analysis follows just the overtone set in its
    // constructor.
    std::optional<double> tracked(const OvertoneSweep&) const override {
        return _analysis.freq_res_current();
    }
    Flags analyse(const OvertoneSweep& s, const SweepReadResult& sweep,
                  double temperature) override {
        const SweepPlan& plan = s.plan;
        _analysis.elaborate(s.counter, _coeffs, plan.grid, s.settings.samples, sweep.magnitude,
                            sweep.phase, temperature, plan.sg_window, plan.spline_points,
                            plan.spline_factor);
        return take_flags(_analysis);
    }
    void restart_averaging() override { _analysis.restart_averaging(); }

private:
    ChannelResultSink _results;
    analysis::SingleMeasurementAnalysis _analysis;
    const std::vector<double>& _coeffs;
};

} // namespace

std::optional<std::string> SerialProcess::readiness() const {
    if (_selection.error)
        return _selection.error;
    // A trial run of the planning, so that unusable peaks are reported before the loop starts; the
    // plan itself is dropped.
    const auto plan = get_frequencies(Constants::argument_default_samples);
    if (!plan)
        return plan.error();
    return std::nullopt;
}

Result<SweepPlan> SerialProcess::get_frequencies(int samples) const {
    return _store.plan_overtone(PeakList::calibrated, _overtone_int, samples);
}

void SerialProcess::run(AcquisitionParts& parts) {
    const auto baseline = baseline_coeffs(parts.store);
    if (!baseline)
        return;
    if (!parts.port_listed())
        return;
    // The returns up to this point happen with the port not yet opened here, so the single close
    // after the loop is enough.
    if (!parts.port.open())
        return give_up("the port " + _link.port + " cannot be opened");

    SweepStep step(parts, SweepStep::Variant::single());
    SingleSweeps analysis(parts.sink, *baseline, step.stamp_clock(), parts.analysis, _overtone_int);
    Reconnection reconnection(parts, _link.port);

    const int samples = Constants::argument_default_samples;
    console("Buffering and processing early raw data...");
    int k = 0;
    int pass = 0;
    while (!parts.exit.is_set()) {
        ++pass;
        // The pass number is raised before this test and so starts at 1. If Constants::environment
        // were 3, passes 1 and 2 would use the calibrated peaks and pass 3 would be the first on
        // the tracked ones.
        const PeakList list =
            pass < Constants::environment ? PeakList::calibrated : PeakList::tracked;
        const auto plan = parts.store.plan_overtone(list, _overtone_int, samples);
        if (!plan) {
            give_up(plan.error());
            break;
        }
        // The counter k is one behind the pass number, so the first sweep has counter 0. The empty
        // last field means that no overtone is named in the status record.
        step.sweep({*plan, SweepReadSettings::single(samples), k, _overtone_int, std::nullopt},
                   analysis);
        ++k;
        // Only a stop during the wait for a lost instrument breaks out here; otherwise the next
        // pass plans and sweeps again.
        if (step.port_failed() && !resume(reconnection, step, analysis))
            break;
    }
    parts.port.close();
}
