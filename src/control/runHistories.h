#pragma once

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "base/ringBuffer.h"
#include "run/runMessages.h"

// What the window and the controller show of a run, kept from its records: the latest sweep
// curves, the histories of the results (newest first, NaN where never written), the latest
// status of a measurement or calibration, and the instrument's comings and goings. Nothing
// here needs the child or its channels, so the records can come from anywhere.
class RunHistories {
public:
    static constexpr int kOvertones = int(run::kOvertoneSlots);

    void receive(const run::Message& message);
    // Empties the histories and the sweep curves (`samples` zeros each) and clears the latest
    // status's flags; its counter and overtone stay, as they say where the run is.
    void reset(int samples);
    // The sweep plot's axis of a single measurement; nothing (the default) for the others.
    void set_sweep_axis(std::optional<std::vector<double>> axis) { _sweep_axis = std::move(axis); }

    const std::vector<double>& get_value1_buffer() const { return _data1_buffer; }
    const std::vector<double>& get_value2_buffer() const { return _data2_buffer; }
    std::vector<double> get_d1_buffer() const { return _d1_buffer.get_all(); }
    std::vector<double> get_t1_buffer() const { return _t1_buffer.get_all(); }
    std::vector<double> get_d2_buffer() const { return _d2_buffer.get_all(); }
    std::vector<double> get_d3_buffer() const { return _d3_buffer.get_all(); }
    std::vector<double> get_t3_buffer() const { return _t3_buffer.get_all(); }
    std::vector<double> get_F_values_buffer(int idx = 0) const;
    std::vector<double> get_D_values_buffer(int idx = 0) const;
    std::vector<double> get_time_values_buffer(int idx = 0) const;
    // The overtone's latest curve and axis; empty before the first arrived.
    const std::vector<double>& get_A_values_buffer(int idx = 0) const;
    const std::vector<double>& get_F_Sweep_values_buffer(int idx = 0) const;
    const std::optional<std::vector<double>>& get_frequency_range() const { return _sweep_axis; }

    // The latest status of a measurement and of a calibration, and its final result once it
    // arrived.
    const run::MeasurementStatus& measurement_status() const { return _status; }
    const run::CalibrationProgress& calibration_progress() const { return _calibration_progress; }
    const std::optional<run::CalibrationOutcome>& calibration_outcome() const {
        return _calibration_outcome;
    }
    // The measurement sweeps the run has reported since its start, and those of them that
    // failed (a reply refused, the port gone, the temperature control not set). Clear Plots
    // keeps them: they tell at the run's end why it wrote nothing.
    long sweeps_reported() const { return _sweeps_reported; }
    long sweeps_failed() const { return _sweeps_failed; }
    // The temperature controller's latest status; absent once a calibration reports, since a
    // calibration's records do not carry it.
    std::optional<double> get_TEC_status() const { return _TEC_status; }

    // The fitted sweeps received since the last call, oldest first. Only the newest
    // kOvertones * Constants::ring_buffer_samples wait for a caller.
    std::vector<run::SweepFit> take_fits() { return std::exchange(_fits, {}); }

    // The instrument has gone and the acquisition child waits for it to come back.
    bool instrument_lost() const { return _instrument_lost; }
    // The instrument's comings and goings since the last call, oldest first (true: back).
    std::vector<bool> take_link_changes() { return std::exchange(_link_changes, {}); }

private:
    void on(const run::SweepMagnitude& m);
    void on(const run::SweepPhase& m);
    void on(const run::StampedValue& m);
    void on(const run::MeasurementStatus& m);
    void on(const run::CalibrationProgress& m);
    void on(const run::CalibrationOutcome& m);
    void on(const run::OvertoneValues& m);
    void on(const run::OvertoneCurves& m);
    void on(const run::LinkState& m);
    void on(const run::SweepFit& m);

    // Sweep
    std::optional<std::vector<double>> _sweep_axis;
    std::vector<double> _data1_buffer;
    std::vector<double> _data2_buffer;

    // Series
    RingBuffer _d1_buffer, _t1_buffer, _d2_buffer, _t2_buffer, _d3_buffer, _t3_buffer;
    std::array<RingBuffer, kOvertones> _F_multi_buffer, _D_multi_buffer, _time_buffer;
    std::array<std::vector<double>, kOvertones> _A_multi_buffer, _F_Sweep_multi_buffer;

    // Status of the latest record
    run::MeasurementStatus _status{false, false, 0, false, 0, 0};
    run::CalibrationProgress _calibration_progress;
    std::optional<run::CalibrationOutcome> _calibration_outcome;
    std::optional<double> _TEC_status = 0;
    long _sweeps_reported = 0;
    long _sweeps_failed = 0;

    std::vector<run::SweepFit> _fits;

    // The instrument's presence, as the child reports it.
    bool _instrument_lost = false;
    std::vector<bool> _link_changes;
};
