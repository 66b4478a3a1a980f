/*
 * Turns analysed sweeps into averaged results and hands them to a ResultSink, for a run on one
 * resonance or over several overtones. elaborate and elaborate_multi analyse the sweep through
 * analyse_apart, then pass it to take or take_multi, which also accept a sweep analysed elsewhere.
 * There the results enter ring buffers, means are made from full windows, the tracked resonance is
 * updated and the sink is called. The sweep number k comes from the caller and gates averaging
 * together with the fill of the windows, so sweeps have to be taken in run order.
 */
#include "analysis/measurementAnalysis.h"

#include <stdexcept>

#include "analysis/analysisErrors.h"
#include "analysis/polyfit.h"
#include "analysis/sweepAnalysis.h"
#include "base/console.h"
#include "base/constants.h"
#include "base/localClock.h"

namespace analysis {

namespace {

constexpr int environment = Constants::environment;
ElaborateOutcome report(const std::string& message) {
    console(message);
    return {false, message};
}

// The averaging window's mean, only once it holds `environment` results: a window still
// short of them after failed warm-up sweeps has places never written and no mean yet.
std::optional<double> window_mean(const RingBuffer& buffer) {
    if (!buffer.is_full())
        return std::nullopt;
    return smoothed_mean(buffer);
}

// Both bounds are tested before the cast, since a negative index would otherwise become a huge
// std::size_t. The exception reaches the caller from freq_res_current and
// elaborate_ampli_phase_multi, but becomes a failed outcome in take_multi.
std::size_t overtone_slot(int overtone) {
    if (overtone < 0 || overtone >= int(overtone_slots))
        throw std::out_of_range("overtone index " + std::to_string(overtone) + " out of 0..4");
    return std::size_t(overtone);
}

// Every analysed sweep's fit goes out, warm-up sweeps included: the per-sweep results are
// not averaged and need no warm-up.
void send_fit(ResultSink& sink, const Settings& settings, const SweepFitResult& fit) {
    if (settings.resonance_fit != FitModel::none)
        sink.add_fit(fit);
}

} // namespace

double local_epoch_stamp() {
    // A double holds whole numbers exactly up to 2^53, about 285 years of microseconds, so
    // present-day stamps lose nothing.
    return double(local_clock::epoch_microseconds());
}

AnalysedSweep analyse_apart(const std::vector<double>& coeffs, const std::vector<double>& grid,
                            int samples, const std::vector<double>& magnitude, int sg_window,
                            int spline_points, double spline_factor, int overtone,
                            double threshold_db, const Settings& settings) {
    AnalysedSweep out;
    try {
        out.sweep = analyse_sweep(coeffs, grid, samples, magnitude, sg_window, spline_points,
                                  spline_factor, overtone, threshold_db, settings);
    } catch (...) {
        // Whatever was thrown is kept, and take or take_multi rethrows it inside its own try
        // block, so a sweep analysed on another thread fails through the same handlers as one
        // analysed in place.
        out.error = std::current_exception();
    }
    return out;
}

SingleMeasurementAnalysis::SingleMeasurementAnalysis(ResultSink& sink, StampClock clock)
    : _sink(sink), _clock(std::move(clock)), _frequency_buffer(environment),
      _dissipation_buffer(environment), _temperature_buffer(environment) {}

ElaborateOutcome SingleMeasurementAnalysis::elaborate(int k, const std::vector<double>& coeffs,
                                                      const std::vector<double>& grid, int samples,
                                                      const std::vector<double>& magnitude,
                                                      const std::vector<double>& phase,
                                                      double temperature, int sg_window,
                                                      int spline_points, double spline_factor) {
    // The analysis gets overtone 0 whatever set_overtone was given; _overtone only labels the fit
    // sent to the sink.
    return take(k,
                analyse_apart(coeffs, grid, samples, magnitude, sg_window, spline_points,
                              spline_factor, 0, Constants::THRESHOLD_DB, _settings),
                phase, temperature);
}

ElaborateOutcome SingleMeasurementAnalysis::take(int k, const AnalysedSweep& analysed,
                                                 const std::vector<double>& phase,
                                                 double temperature) {
    try {
        // The error is looked at first because a failed analysis leaves sweep empty, and
        // dereferencing it is only valid when it holds a value.
        if (analysed.error)
            std::rethrow_exception(analysed.error);
        const SweepAnalysis& sweep = *analysed.sweep;
        const ResonanceParameters& found = sweep.parameters;
        // The flags accumulate over sweeps: once set, a flag stays set through later good sweeps
        // until clear_flags is called.
        _left_flag = _left_flag || found.left_flag;
        _right_flag = _right_flag || found.right_flag;

        // Warm-up sweeps are appended too, which is what fills the windows before k reaches
        // environment. A sweep whose analysis failed has left by now and takes no place in them.
        _frequency_buffer.append(found.resonance_frequency);
        _dissipation_buffer.append(sweep.dissipation_sample);
        _temperature_buffer.append(temperature);
        std::optional<double> frequency_mean, dissipation_mean, temperature_mean;
        // At k == environment full windows already give means for the sink, while the tracked
        // resonance below still takes the sweep's own value; it follows the mean from the next
        // sweep on.
        if (k >= environment) {
            frequency_mean = window_mean(_frequency_buffer);
            dissipation_mean = window_mean(_dissipation_buffer);
            temperature_mean = window_mean(_temperature_buffer);
        }
        // Until all three windows are full the sweep counts as one more warm-up sweep.
        const bool averaged = frequency_mean && dissipation_mean && temperature_mean;
        // Averaged tracking only once the buffer has been averaged on a full window.
        _freq_res_current = k > environment && averaged ? truncate_to_hertz(*frequency_mean)
                                                        : found.resonance_frequency;

        // The clock is read once, so the means and the fit of one sweep carry the same stamp.
        const double stamp = _clock();
        _sink.add1(sweep.filtered);
        _sink.add2(phase);
        if (averaged) {
            _sink.add3({stamp, *frequency_mean});
            _sink.add4({stamp, *dissipation_mean});
            _sink.add5({stamp, *temperature_mean});
        }
        send_fit(
            _sink, _settings,
            {_overtone, stamp, temperature, sweep.fit, found.resonance_frequency, found.bandwidth});
        return {true, {}};
    } catch (const ValueError&) {
        return report("Info: exception value error elaborate data");
    } catch (const std::exception&) {
        // Up to and including k == environment a general failure yields a silent outcome with an
        // empty message; a ValueError is reported at any k. Exceptions from the clock or the sink
        // also end here, after the buffers have taken the sweep.
        if (k > environment)
            return report("Info: exception general error elaborate data");
        return {false, {}};
    }
}

// The caller's k may already be past environment, so it is the full-window test in window_mean
// that holds the means back until environment new sweeps have arrived. The tracked resonance and
// the edge flags are kept.
void SingleMeasurementAnalysis::restart_averaging() {
    for (RingBuffer* b : {&_frequency_buffer, &_dissipation_buffer, &_temperature_buffer})
        *b = RingBuffer(environment);
}

MultiscanAnalysis::MultiscanAnalysis(ResultSink& sink, StampClock clock)
    : _sink(sink), _clock(std::move(clock)), _temperature_buffer(environment) {
    for (std::size_t i = 0; i < overtone_slots; ++i) {
        _frequency_buffers[i] = RingBuffer(environment);
        _dissipation_buffers[i] = RingBuffer(environment);
        // Each overtone starts with zero lists of SAMPLES points, because add_A_multi and
        // add_P_multi send all slots together, even those not yet swept.
        const std::vector<double> zeros(std::size_t(Constants::SAMPLES), 0.0);
        _amplitude_lists.axes[i] = zeros;
        _amplitude_lists.curves[i] = zeros;
        _phase_lists.axes[i] = zeros;
        _phase_lists.curves[i] = zeros;
    }
}

void MultiscanAnalysis::restart_averaging() {
    for (std::size_t i = 0; i < overtone_slots; ++i) {
        _frequency_buffers[i] = RingBuffer(environment);
        _dissipation_buffers[i] = RingBuffer(environment);
    }
    _temperature_buffer = RingBuffer(environment);
    // Clearing the mean is what stops add5 and the multi calls, since they test only this optional
    // and not the buffer.
    _temperature_mean.reset();
}

std::optional<double> MultiscanAnalysis::freq_res_current(int overtone) const {
    return _freq_res_current[overtone_slot(overtone)];
}

ElaborateOutcome MultiscanAnalysis::elaborate_multi(
    int k, int overtone, const std::vector<double>& coeffs, const std::vector<double>& grid,
    int samples, const std::vector<double>& magnitude, const std::vector<double>& phase,
    double temperature, int sg_window, int spline_points, double spline_factor) {
    // A bad overtone index fails before the sweep is analysed.
    AnalysedSweep analysed;
    // For a bad index the analysis is skipped and an empty AnalysedSweep passed on; take_multi
    // then turns the index into a failed outcome.
    if (overtone >= 0 && overtone < int(overtone_slots))
        analysed = analyse_apart(coeffs, grid, samples, magnitude, sg_window, spline_points,
                                 spline_factor, overtone, Constants::THRESHOLD_DB, _settings);
    return take_multi(k, overtone, analysed, phase, temperature);
}

ElaborateOutcome MultiscanAnalysis::take_multi(int k, int overtone, const AnalysedSweep& analysed,
                                               const std::vector<double>& phase,
                                               double temperature) {
    try {
        // The index check has to stay ahead of the dereference of analysed.sweep: for a bad index
        // elaborate_multi supplies neither a sweep nor an error.
        const std::size_t slot = overtone_slot(overtone);
        if (analysed.error)
            std::rethrow_exception(analysed.error);
        const SweepAnalysis& sweep = *analysed.sweep;
        const ResonanceParameters& found = sweep.parameters;
        _left_flag = _left_flag || found.left_flag;
        _right_flag = _right_flag || found.right_flag;

        _frequency_buffers[slot].append(found.resonance_frequency);
        _dissipation_buffers[slot].append(sweep.dissipation_sample);
        // The one temperature window holds the latest environment sweeps of whatever overtone, so
        // with five overtones per cycle it fills five times as fast as a frequency window.
        _temperature_buffer.append(temperature);
        bool averaged = false;
        if (k >= environment) {
            const auto frequency_mean = window_mean(_frequency_buffers[slot]);
            const auto dissipation_mean = window_mean(_dissipation_buffers[slot]);
            // An overtone whose window is still short keeps its last means (0 at first, a
            // value not there yet) and its stamp, which tells when its means were made.
            averaged = frequency_mean && dissipation_mean;
            if (averaged) {
                _frequency_means.values[slot] = *frequency_mean;
                _dissipation_means.values[slot] = *dissipation_mean;
            }
            if (slot == 0) // every overtone feeds the temperature, the fundamental averages it
                if (const auto mean = window_mean(_temperature_buffer))
                    _temperature_mean = mean;
        }
        // The retained mean of an overtone whose window is short is not used for tracking; the
        // sweep's own resonance is taken until that window is full again.
        _freq_res_current[slot] = k > environment && averaged
                                      ? truncate_to_hertz(_frequency_means.values[slot])
                                      : found.resonance_frequency;

        const double stamp = _clock();
        if (averaged) {
            _frequency_means.stamps[slot] = stamp;
            _dissipation_means.stamps[slot] = stamp;
        }
        // Overtones taken after the fundamental reuse its stamp in add3 to add5, which gives a
        // cycle one common time, provided index 0 is taken first. Each overtone's own time goes
        // into the stamps of its means and into its fit.
        if (slot == 0)
            _fundamental_stamp = stamp;

        _sink.add1(sweep.filtered);
        _sink.add2(phase);
        // These two calls carry only the time with a 0 value; the actual means travel in
        // add_F_multi and add_D_multi.
        _sink.add3({_fundamental_stamp, 0.0});
        _sink.add4({_fundamental_stamp, 0.0});
        // Once the temperature mean exists, the means of all overtones are resent with every
        // sweep, not just the one that changed.
        if (_temperature_mean) {
            _sink.add5({_fundamental_stamp, *_temperature_mean});
            _sink.add_F_multi(_frequency_means);
            _sink.add_D_multi(_dissipation_means);
        }
        send_fit(
            _sink, _settings,
            {overtone, stamp, temperature, sweep.fit, found.resonance_frequency, found.bandwidth});
        return {true, {}};
    } catch (const ValueError&) {
        return report("Info: value error elaborate data");
    } catch (const std::exception&) {
        if (k > environment)
            return report("Info: exception general error elaborate data");
        return {false, {}};
    }
}

void MultiscanAnalysis::elaborate_ampli_phase_multi(int overtone, const std::vector<double>& coeffs,
                                                    const std::vector<double>& grid,
                                                    const std::vector<double>& magnitude,
                                                    const std::vector<double>& phase) {
    const std::size_t slot = overtone_slot(overtone);
    // Lengths are compared before any list is replaced, so a mismatch leaves the overtone's
    // previous lists whole. There is no handler here: the ValueError goes to the caller.
    if (grid.size() != magnitude.size() || grid.size() != phase.size())
        throw ValueError("sweep grid, magnitude and phase differ in length");
    std::vector<double> amplitude(magnitude.size());
    for (std::size_t i = 0; i < magnitude.size(); ++i)
        amplitude[i] = magnitude[i] - polyval(coeffs, grid[i]);
    _amplitude_lists.axes[slot] = grid;
    _amplitude_lists.curves[slot] = std::move(amplitude);
    _phase_lists.axes[slot] = grid;
    _phase_lists.curves[slot] = phase;
    // The lists are stored even while nothing is sent, so the first emission already holds the
    // latest sweep of each overtone.
    if (_temperature_mean) {
        _sink.add_A_multi(_amplitude_lists);
        _sink.add_P_multi(_phase_lists);
    }
}

} // namespace analysis
