#pragma once

#include <array>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/resultSink.h"
#include "analysis/sweepAnalysis.h"
#include "base/ringBuffer.h"

namespace analysis {

// The clock of the result stamps: local-epoch microseconds as a whole number in a double.
using StampClock = std::function<double()>;
double local_epoch_stamp();

// What became of one elaborate call. A failed analysis has already printed its console
// line; `message` repeats it for the caller's log (empty when nothing was reported).
struct ElaborateOutcome {
    bool analysed = false;
    std::string message;
};

// One sweep's analysis made apart from the averaging, on any thread: the analysis, or what
// analysing the sweep threw. The averaging takes it in the run's order, as if it had
// analysed the sweep itself.
struct AnalysedSweep {
    std::optional<SweepAnalysis> sweep;
    std::exception_ptr error;
};
AnalysedSweep analyse_apart(const std::vector<double>& coeffs, const std::vector<double>& grid,
                            int samples, const std::vector<double>& magnitude, int sg_window,
                            int spline_points, double spline_factor, int overtone = 0,
                            double threshold_db = Constants::THRESHOLD_DB,
                            const Settings& settings = {});

// Sweep analysis and averaging of a single-measurement run: one frequency, dissipation and
// temperature buffer of `environment` slots, made with the object at the start of the run.
class SingleMeasurementAnalysis {
public:
    explicit SingleMeasurementAnalysis(ResultSink& sink, StampClock clock = local_epoch_stamp);

    // Analyses sweep k and emits add1, add2, once k >= environment add3..add5, and the
    // sweep's fit unless the settings ask for none.
    ElaborateOutcome elaborate(int k, const std::vector<double>& coeffs,
                               const std::vector<double>& grid, int samples,
                               const std::vector<double>& magnitude,
                               const std::vector<double>& phase, double temperature, int sg_window,
                               int spline_points, double spline_factor);
    // The same for a sweep analysed apart.
    ElaborateOutcome take(int k, const AnalysedSweep& analysed, const std::vector<double>& phase,
                          double temperature);

    // How elaborate reads the resonance off the fitted curve and fits it; the defaults unless
    // set.
    void set_settings(const Settings& settings) { _settings = settings; }
    // The tracked overtone's index, which names each sweep's fit; -1 (not known) unless set.
    void set_overtone(int overtone) { _overtone = overtone; }
    // The resonance later sweep windows are placed on; absent before the first analysis.
    std::optional<double> freq_res_current() const { return _freq_res_current; }
    // Edge flags of the last threshold search; the process reads and clears them.
    bool left_flag() const { return _left_flag; }
    bool right_flag() const { return _right_flag; }
    void clear_flags() { _left_flag = _right_flag = false; }
    // After the instrument came back: the averaging windows start empty, as at a start.
    void restart_averaging();

private:
    ResultSink& _sink;
    StampClock _clock;
    RingBuffer _frequency_buffer;
    RingBuffer _dissipation_buffer;
    RingBuffer _temperature_buffer;
    std::optional<double> _freq_res_current;
    bool _left_flag = false;
    bool _right_flag = false;
    Settings _settings;
    int _overtone = -1;
};

// Sweep analysis and averaging of a multiscan run: per overtone index 0..4 a frequency and
// a dissipation buffer, one temperature buffer fed by every overtone, the per-overtone means,
// stamps, tracked resonances and latest sweep lists.
class MultiscanAnalysis {
public:
    explicit MultiscanAnalysis(ResultSink& sink, StampClock clock = local_epoch_stamp);

    // Analyses the sweep of `overtone` in cycle k; emits add1..add4 always, add5,
    // add_F_multi and add_D_multi once the temperature mean exists, and the sweep's fit
    // unless the settings ask for none.
    ElaborateOutcome elaborate_multi(int k, int overtone, const std::vector<double>& coeffs,
                                     const std::vector<double>& grid, int samples,
                                     const std::vector<double>& magnitude,
                                     const std::vector<double>& phase, double temperature,
                                     int sg_window, int spline_points, double spline_factor);
    // The same for a sweep analysed apart.
    ElaborateOutcome take_multi(int k, int overtone, const AnalysedSweep& analysed,
                                const std::vector<double>& phase, double temperature);

    // Replaces the overtone's sweep lists (grid, magnitude minus baseline, phase) and, once
    // the temperature mean exists, emits add_A_multi and add_P_multi.
    void elaborate_ampli_phase_multi(int overtone, const std::vector<double>& coeffs,
                                     const std::vector<double>& grid,
                                     const std::vector<double>& magnitude,
                                     const std::vector<double>& phase);

    // How elaborate_multi reads the resonance off the fitted curve and fits it; the defaults
    // unless set.
    void set_settings(const Settings& settings) { _settings = settings; }
    std::optional<double> freq_res_current(int overtone) const;
    bool left_flag() const { return _left_flag; }
    bool right_flag() const { return _right_flag; }
    void clear_flags() { _left_flag = _right_flag = false; }
    std::optional<double> temperature_mean() const { return _temperature_mean; }
    // After the instrument came back: the averaging windows start empty and nothing is sent
    // until the temperature window is full again; each overtone keeps its last means until
    // its window is full, so no 0 stands for a mean meanwhile.
    void restart_averaging();

private:
    ResultSink& _sink;
    StampClock _clock;
    std::array<RingBuffer, overtone_slots> _frequency_buffers;
    std::array<RingBuffer, overtone_slots> _dissipation_buffers;
    RingBuffer _temperature_buffer;
    MultiValues _frequency_means; // stamps and means, 0 until first averaged
    MultiValues _dissipation_means;
    std::optional<double> _temperature_mean;
    double _fundamental_stamp = 0;
    std::array<std::optional<double>, overtone_slots> _freq_res_current;
    MultiCurves _amplitude_lists; // axes: frequency lists; curves: amplitude lists
    MultiCurves _phase_lists;
    bool _left_flag = false;
    bool _right_flag = false;
    Settings _settings;
};

} // namespace analysis
