#include "ui/mainWindow.h"

#include <algorithm>
#include <cmath>

#include "control/runSnapshot.h"
#include "ui/curves.h"
#include "ui/setIfChanged.h"

// The multiscan stage of the update pipeline: the per-overtone drawing.

// The newest frequency and dissipation of each overtone, minus the reference when one is set.
void MainWindow::_show_multiscan_indicators(const RunSnapshot& run) {
    for (int i = 0; i < _overtones_number_all; ++i) {
        const auto k = std::size_t(i);
        double f = 0, d = 0;
        if (scan_selector[k]) {
            f = newest(run.overtones[k].frequency);
            d = newest(run.overtones[k].dissipation);
            if (_reference_flag) {
                f -= _reference_value_frequency_array[k];
                d -= _reference_value_dissipation_array[k];
            }
        }
        _update_indicator_F(i, {f});
        _update_indicator_D(i, {d});
    }
}

void MainWindow::_draw_multiscan(const RunSnapshot& run, bool curves) {
    const int N = _overtones_number_all;
    _show_multiscan_indicators(run);
    if (!curves) {
        // Behind the Shifts view only the indicators follow the run; the view redraws the
        // curves when it makes way.
        _temperature->show_reading(indicator_text(newest(run.temperature), 2));
        return;
    }
    const std::vector<double> peaks = load_frequencies_file();

    // The single sweep and phase of an earlier calibration or single measurement would keep
    // their 1 to 51 MHz span in the auto-range and squash the overtones' offsets.
    _plots.amplitude->data()->clear();
    if (!_plots.phase->data()->isEmpty())
        _plots.phase->data()->clear();
    for (int i = 0; i < 5; ++i) {
        QCPGraph* sweep = _sweep_multi[std::size_t(i)];
        const std::vector<double>& amplitude = run.overtone_sweeps[std::size_t(i)].values;
        const bool drawn = run.status.counter > Constants::environment && i < N &&
                           scan_selector[std::size_t(i)] && !amplitude.empty() &&
                           i < int(peaks.size());
        if (drawn) {
            const std::vector<double>& frequencies = run.overtone_sweeps[std::size_t(i)].axis;
            curves::set_sweep(sweep, frequencies, amplitude, peaks[std::size_t(i)],
                              std::is_sorted(frequencies.begin(), frequencies.end()));
        } else if (!sweep->data()->isEmpty()) {
            sweep->data()->clear();
        }
    }
    _autorange(_plt0, true);
    _dirty_plt = true;

    for (int i = 0; i < N; ++i) {
        const auto k = std::size_t(i);
        if (!scan_selector[k]) {
            for (QCPGraph* curve : {_curves_F[k], _curves_D[k]})
                if (curve)
                    curve->data()->clear();
            if (_reference_flag)
                _y_freq_max[k] = _y_freq_min[k] = _y_diss_max[k] = _y_diss_min[k] = 0;
            continue;
        }
        // The histories as the run holds them, drawn minus the reference (0 without one): no
        // copy of five full histories each tick. Subtraction keeps the order of the values,
        // so the extremes minus the reference are the extremes of the differences.
        const std::vector<double>& F = run.overtones[k].frequency;
        const std::vector<double>& D = run.overtones[k].dissipation;
        const double f_ref = _reference_flag ? _reference_value_frequency_array[k] : 0.0;
        const double d_ref = _reference_flag ? _reference_value_dissipation_array[k] : 0.0;
        if (_reference_flag) {
            const curves::Extremes f = curves::extremes(F);
            const curves::Extremes d = curves::extremes(D);
            _y_freq_max[k] = f.valid() ? f.max - f_ref : std::nan("");
            _y_freq_min[k] = f.valid() ? f.min - f_ref : std::nan("");
            _y_diss_max[k] = d.valid() ? d.max - d_ref : std::nan("");
            _y_diss_min[k] = d.valid() ? d.min - d_ref : std::nan("");
            // An overtone without numbers makes the common range unknown: keep the last one.
            const auto low = [](const std::array<double, 5>& a) {
                return std::any_of(a.begin(), a.end(), [](double v) { return std::isnan(v); })
                           ? std::nan("")
                           : *std::min_element(a.begin(), a.end());
            };
            const auto high = [](const std::array<double, 5>& a) {
                return std::any_of(a.begin(), a.end(), [](double v) { return std::isnan(v); })
                           ? std::nan("")
                           : *std::max_element(a.begin(), a.end());
            };
            _set_vertical_range(_plt2, low(_y_freq_min) - 100, high(_y_freq_max) + 100);
            _set_vertical_range(_pltD, low(_y_diss_min) - 0.000005, high(_y_diss_max) + 0.000005);
        }
        const std::vector<double>& t = run.overtones[k].time;
        if (_curves_F[k])
            curves::set_history(_curves_F[k], t, F, f_ref);
        if (_curves_D[k])
            curves::set_history(_curves_D[k], t, D, d_ref);
    }
    _autorange(_plt2, _autorange_F);
    _autorange(_pltD, _autorange_D);
    _dirty_pltB = _dirty_pltD = true;

    _draw_temperature(run);
}
