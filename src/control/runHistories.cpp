/*
 * Sorts a run's records into the buffers that the plots and the controller read. Each record
 * enters through receive, which picks the handler for its type; sweeps replace the curve before
 * them, results are appended to ring buffers, and fits and link changes queue up until a caller
 * takes them. Values and their stamps lie in separate buffers and belong together by position
 * alone, so they have to be appended in step.
 */
#include "control/runHistories.h"

#include "base/constants.h"

void RunHistories::receive(const run::Message& message) {
    // The overload is chosen at compile time, so a new kind of record needs its own on() before
    // this builds.
    std::visit([this](const auto& m) { on(m); }, message);
}

void RunHistories::reset(int samples) {
    // `samples` must not be negative: converted to size_t it would become a huge length.
    _data1_buffer.assign(std::size_t(samples), 0.0);
    _data2_buffer.assign(std::size_t(samples), 0.0);
    _status.left_cutoff_missing = _status.right_cutoff_missing = _status.read_error = false;
    const std::size_t n = Constants::ring_buffer_samples;
    for (RingBuffer* b :
         {&_d1_buffer, &_d2_buffer, &_d3_buffer, &_t1_buffer, &_t2_buffer, &_t3_buffer})
        *b = RingBuffer(n);
    for (int i = 0; i < kOvertones; ++i) {
        _F_multi_buffer[i] = RingBuffer(n);
        _D_multi_buffer[i] = RingBuffer(n);
        _time_buffer[i] = RingBuffer(n);
        _A_multi_buffer[i].clear();
        _F_Sweep_multi_buffer[i].clear();
    }
    // Link changes, the lost flag, the sweep counts and the calibration's result are left alone,
    // so clearing the plots in mid-run does not forget them.
    _fits.clear();
}

void RunHistories::on(const run::SweepMagnitude& m) {
    _data1_buffer = m.values;
}
void RunHistories::on(const run::SweepPhase& m) {
    _data2_buffer = m.values;
}

void RunHistories::on(const run::StampedValue& m) {
    // Stamp and value go in as a pair, which keeps the same index in both buffers on the same
    // result.
    switch (m.quantity) {
    case run::Quantity::frequency:
        _t1_buffer.append(m.stamp);
        _d1_buffer.append(m.value);
        break;
    case run::Quantity::dissipation:
        _t2_buffer.append(m.stamp);
        _d2_buffer.append(m.value);
        break;
    case run::Quantity::temperature:
        _t3_buffer.append(m.stamp);
        _d3_buffer.append(m.value);
        break;
    }
}

void RunHistories::on(const run::MeasurementStatus& m) {
    _status = m;
    ++_sweeps_reported;
    // A failed sweep counts in both totals, so the failed ones can equal the reported ones but not
    // exceed them.
    if (m.read_error)
        ++_sweeps_failed;
    _TEC_status = m.controller_status;
}

void RunHistories::on(const run::CalibrationProgress& m) {
    _calibration_progress = m;
    // Emptied rather than set to 0, so that readers can tell "not reported" from a status of 0.
    _TEC_status.reset();
}

void RunHistories::on(const run::CalibrationOutcome& m) {
    _calibration_outcome = m;
}

void RunHistories::on(const run::OvertoneValues& m) {
    const bool frequency = m.quantity == run::Quantity::frequency;
    for (std::size_t i = 0; i < std::size_t(kOvertones); ++i) {
        if (frequency) {
            _F_multi_buffer[i].append(m.values[i]);
            // The stamps are stored with the frequencies only. The dissipation history shares this
            // time axis, so it lines up as long as each frequency record has its dissipation
            // record.
            _time_buffer[i].append(m.stamps[i]);
        } else {
            _D_multi_buffer[i].append(m.values[i]);
        }
    }
}

void RunHistories::on(const run::OvertoneCurves& m) {
    if (m.phase)
        return; // the window draws the amplitude sweeps only
    for (std::size_t i = 0; i < std::size_t(kOvertones); ++i) {
        _F_Sweep_multi_buffer[i] = m.axes[i];
        _A_multi_buffer[i] = m.curves[i];
    }
}

void RunHistories::on(const run::SweepFit& m) {
    _fits.push_back(m);
    // Nobody taking them (a run without a window) must not grow without end.
    const std::size_t most = std::size_t(kOvertones) * Constants::ring_buffer_samples;
    // Trimming waits for a quarter of excess, so the costly erase at the vector's front is rare.
    // With most = 1000, nothing happens up to 1250 fits; the 1251st drops the oldest 251 and
    // leaves 1000.
    if (_fits.size() > most + most / 4)
        _fits.erase(_fits.begin(), _fits.begin() + std::ptrdiff_t(_fits.size() - most));
}

void RunHistories::on(const run::LinkState& m) {
    // Only a change is queued; a repeated state adds nothing. The instrument counts as present at
    // the start, so a first "connected" makes no entry.
    if (_instrument_lost != !m.connected)
        _link_changes.push_back(m.connected);
    _instrument_lost = !m.connected;
}

std::vector<double> RunHistories::get_F_values_buffer(int idx) const {
    // at() throws std::out_of_range for an index outside the overtones; a negative one turns into
    // a huge size_t and throws as well.
    return _F_multi_buffer.at(std::size_t(idx)).get_all();
}
std::vector<double> RunHistories::get_D_values_buffer(int idx) const {
    return _D_multi_buffer.at(std::size_t(idx)).get_all();
}
std::vector<double> RunHistories::get_time_values_buffer(int idx) const {
    return _time_buffer.at(std::size_t(idx)).get_all();
}
const std::vector<double>& RunHistories::get_A_values_buffer(int idx) const {
    // A reference to the live curve, not a copy: the next amplitude record or a reset changes what
    // the caller sees.
    return _A_multi_buffer.at(std::size_t(idx));
}
const std::vector<double>& RunHistories::get_F_Sweep_values_buffer(int idx) const {
    return _F_Sweep_multi_buffer.at(std::size_t(idx));
}
