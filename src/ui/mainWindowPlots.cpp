/*
 * Redraws the main window from the run's snapshot and carries out what the user does to the plots.
 * _show_run fixes the order: the status first, since it may clear everything, then the drawing for
 * the run's source, the markers and a single replot. The drawing steps only change curve data,
 * axis ranges and the dirty flags, which _replot_changed turns into queued replots. For frequency
 * and dissipation the vertical range is either set from the data or fitted by _autorange, and two
 * flags remember which. A reference is subtracted from what is drawn; the run's own histories stay
 * as measured.
 */
#include "ui/mainWindow.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "base/numberText.h"
#include "common/instrumentFiles.h"
#include "common/instrumentStore.h"
#include "common/logger.h"
#include "control/runController.h"
#include "data_view/dataViewWindow.h"
#include "sweep_data/plotSweepSpline.h"
#include "ui/curves.h"
#include "ui/liveMarkers.h"
#include "ui/popUp.h"
#include "ui/setIfChanged.h"
#include "ui/shiftsView.h"

// The timer's update pipeline for single measurements and calibrations, the indicators, the
// markers, the reference and Clear Plots. The multiscan stages are in mainWindowMultiscan.cpp.

namespace {

// The three styles differ only in their background; equal padding and border keep the text in
// place when the colour changes.
const char* const kStyleRed = "background: #ff0000; padding: 1px; border: 1px solid #cccccc";
const char* const kStyleYellow = "background: #ffff00; padding: 1px; border: 1px solid #cccccc";
const char* const kStyleGreen = "background: #00ff72; padding: 1px; border: 1px solid #cccccc";
// Differs from kStatusPrefix by one space inside the tag, so both look the same on screen.
const char* const kSingleStatusPrefix = "<font color=#000000 > Program Status </font>";
const char* const kStatusPrefix = "<font color=#000000> Program Status </font>";

// The index counts overtones, not their order numbers: 1 is F3 and 4 is F9. It is not checked, so
// callers must stay within 0 to 4.
QLabel* frequency_label(MainWindowLayout& ui, int index) {
    QLabel* labels[] = {ui.F0, ui.F3, ui.F5, ui.F7, ui.F9};
    return labels[index];
}

QLabel* dissipation_label(MainWindowLayout& ui, int index) {
    QLabel* labels[] = {ui.D0, ui.D3, ui.D5, ui.D7, ui.D9};
    return labels[index];
}

// Searches from the front, the end that reference() reads as the newest, and skips NaN: {NaN, NaN,
// 7, 5} gives 7. An empty history, or one without numbers, gives NaN.
double newest_number(const std::vector<double>& history) {
    const auto v =
        std::find_if(history.begin(), history.end(), [](double x) { return !std::isnan(x); });
    return v != history.end() ? *v : std::nan("");
}

} // namespace

QString MainWindow::indicator_text(double value, int decimals) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    // printf rounds the exact binary value half to even, as a decimal rounding should.
    char text[400];
    // The buffer holds even the largest double, which has 309 digits before the point. The rounded
    // text is read back as a number and formatted again: 12.34 with one decimal becomes "12.3"
    // before number_text::shortest gets its value.
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return QString::fromStdString(number_text::shortest(std::strtod(text, nullptr)));
}

// Without stored peaks the result is empty, and _draw_multiscan then draws no overtone sweep,
// because it needs a peak for each one. The store is read anew on every call.
std::vector<double> MainWindow::load_frequencies_file() {
    auto peaks = InstrumentStore().load_peaks();
    return peaks ? *peaks : std::vector<double>{};
}

// Advances the run and draws nothing itself; the drawing is in _show_run.
void MainWindow::_update_plot() {
    _run->tick();
}

// Shows one state of the run. The guard below lives until the method returns, so it covers the
// range changes of every step, and a calibration's end is handled last, after its final sweep has
// been drawn.
void MainWindow::_show_run(const RunStatusView& view) {
    // The ranges set below are the program's, not the user's zoom.
    const ViewFollow::Quiet quiet(*_plots.follow);
    _show_status(view);
    // The status may have cleared the histories: draw what the run holds now.
    const RunSnapshot& run = _run->snapshot();
    set_if_changed(ui.time_indicator, QString::number(run.time_elapsed));
    switch (run.source) {
    case SourceType::serial:
        _draw_single(run);
        break;
    case SourceType::calibration:
        _draw_calibration(run);
        break;
    case SourceType::multiscan:
        _draw_multiscan(run, !_shifts->shown());
        break;
    }
    _draw_markers(run);
    _replot_changed();
    emit plot_updated();
    if (view.calibration_ends)
        _end_calibration();
}

void MainWindow::_show_status(const RunStatusView& view) {
    const SourceType source = _run->snapshot().source;
    _update_TEC_status(_run->snapshot().controller_status);
    if (source == SourceType::calibration)
        ui.pButton_Stop->setEnabled(false);
    // Indexed by the style's numeric value: 0 has no entry and leaves the label's present colour,
    // 1 to 3 are red, yellow and green. The order must match the enumeration.
    const char* styles[] = {nullptr, kStyleRed, kStyleYellow, kStyleGreen};
    if (const char* style = styles[int(view.style)])
        style_if_changed(ui.infostatus, QLatin1String(style));
    // A view without texts leaves both lines as they were.
    if (view.texts) {
        const char* prefix = source == SourceType::serial ? kSingleStatusPrefix : kStatusPrefix;
        set_if_changed(ui.infostatus,
                       QLatin1String(prefix) + QString::fromStdString(view.texts->word));
        // Both values go into one arg call, which replaces them in a single pass. With two chained
        // calls, a "%2" inside the first value would be taken for a placeholder.
        set_if_changed(
            ui.infobar,
            QStringLiteral("<font color=#0000ff> Infobar </font><font color=%1>%2</font>")
                .arg(QString::fromStdString(view.texts->bar_colour),
                     QString::fromStdString(view.texts->bar_text)));
    }
    ui.progressBar->setValue(view.progress_bar);
    // Comes last, so the new status is already set when the warm-up's points are dropped.
    if (view.warmup_ends)
        clear();
}

// The controller ends the calibration's child after this tick; the controls are held until it
// has gone.
void MainWindow::_end_calibration() {
    _enable_ui(true);
    _hold_controls();
}

// Draws amplitude and phase over the same frequencies. The sorted flag describes that axis, so the
// caller has to know its order; a wrong true would claim an order the data lacks.
void MainWindow::_draw_sweep(const RunSnapshot& run, const std::vector<double>& frequencies,
                             bool sorted) {
    curves::set_sweep(_plots.amplitude, frequencies, run.sweep.values, 0, sorted);
    curves::set_sweep(_plots.phase, frequencies, run.sweep_phase, 0, sorted);
    _autorange(_plt0, true);
    _dirty_plt = true;
}

void MainWindow::_draw_single(const RunSnapshot& run) {
    _draw_sweep(run, _readFREQ, _readFREQ_sorted);

    // Copies, because the reference is subtracted in place below and the snapshot must stay as it
    // is. The indicators at the end get the same copies and so show the difference too.
    std::vector<double> F = run.single.frequency;
    std::vector<double> D = run.single.dissipation;
    if (_reference_flag) {
        for (double& f : F)
            f -= _reference_value_frequency;
        for (double& d : D)
            d -= _reference_value_dissipation;
    }
    const curves::Extremes f = curves::extremes(F);
    if (f.valid()) {
        // Frequencies from 50 to 80 give a range of -50 to 180. This clears _autorange_F, so the
        // _autorange call further down fits only the time axis. Without valid numbers, neither
        // range is touched.
        _set_vertical_range(_plt2, f.min - 100, f.max + 100);
        const curves::Extremes d = curves::extremes(D);
        if (d.valid())
            _set_vertical_range(_pltD, d.min - 0.000001, d.max + 0.000001);
    }
    const std::vector<double>& t = run.single.time;
    const auto s = std::size_t(_selected_overtone);
    // A selected overtone may have no curve; its indicators are updated all the same.
    if (_curves_F[s])
        curves::set_history(_curves_F[s], t, F);
    if (_curves_D[s])
        curves::set_history(_curves_D[s], t, D);
    _autorange(_plt2, _autorange_F);
    _autorange(_pltD, _autorange_D);
    _dirty_pltB = _dirty_pltD = true;

    _update_indicator_F_single(_selected_overtone, F);
    _update_indicator_D_single(_selected_overtone, D);
    _draw_temperature(run);
}

// Needs one frequency for each sweep value. If the fixed grid is long enough, its first n points
// serve: a sweep of 3 values takes the first 3, and an empty sweep takes none. A longer sweep gets
// computed frequencies, value i lying i steps above the start.
void MainWindow::_draw_calibration(const RunSnapshot& run) {
    const std::size_t n = run.sweep.values.size();
    const std::vector<double>& grid = Constants::calibration_readFREQ;
    if (grid.size() >= n) {
        _draw_sweep(run, std::vector<double>(grid.begin(), grid.begin() + std::ptrdiff_t(n)), true);
        return;
    }
    std::vector<double> frequencies(n);
    for (std::size_t i = 0; i < n; ++i)
        frequencies[i] =
            Constants::calibration_frequency_start + double(i) * Constants::calib_fStep;
    _draw_sweep(run, frequencies, true);
}

void MainWindow::_draw_temperature(const RunSnapshot& run) {
    const std::vector<double>& T = run.temperature;
    curves::set_history(_plots.temperatureCurve, run.temperature_time, T);
    _autorange(_plt4, true);
    // The reading is updated whether or not the plot is redrawn, since a replot may wait behind
    // the Shifts view.
    _temperature->show_reading(indicator_text(newest(T), 2));
    _dirty_plt = true;
}

// Markers: the field and button in the menu bar's corner, and the lines on the live plots.
void MainWindow::mark() {
    // The button's state decides for every caller, so mark() does nothing while marking is
    // disabled, however it was reached.
    if (!ui.pButton_Mark->isEnabled())
        return;
    // The field is emptied only when the marker was accepted; otherwise the text stays for another
    // try.
    if (_run->add_marker(ui.lineEdit_Marker->text().trimmed().toStdString()))
        ui.lineEdit_Marker->clear();
}

void MainWindow::_draw_markers(const RunSnapshot& run) {
    // Runs before _replot_changed in _show_run, so changed markers appear with the same replot as
    // the curves.
    if (_markers->show(run.markers))
        _dirty_pltB = _dirty_pltD = true;
}

// Sets a range worked out from the data and switches off automatic fitting for that plot. NaN,
// infinite, empty or reversed limits are refused, as is a plot that is not following; the old
// range and the flag then stay.
void MainWindow::_set_vertical_range(QCPAxisRect* plot, double low, double high) {
    if (!std::isfinite(low) || !std::isfinite(high) || !(low < high))
        return;
    if (!_plots.follow->follows(plot))
        return;
    plot->axis(QCPAxis::atLeft)->setRange(low, high);
    if (plot == _plt2)
        _autorange_F = false;
    if (plot == _pltD)
        _autorange_D = false;
}

void MainWindow::_autorange(QCPAxisRect* plot, bool vertical) {
    if (!_plots.follow->follows(plot))
        return;
    QCPAxis* x = plot->axis(QCPAxis::atBottom);
    // Fits the visible curves only; a hidden one does not widen the range.
    x->rescale(true);
    // Time labels are whole seconds: a shorter span would label every tick alike.
    constexpr double kMinTimeSpan = 10e6;
    // A range from 2e6 to 5e6 is shorter than the minimum and becomes 2e6 to 12e6: the start stays
    // and the end moves. The sweep plot is exempt because its horizontal axis is frequency.
    if (plot != _plt0 && x->range().size() < kMinTimeSpan)
        x->setRange(x->range().lower, x->range().lower + kMinTimeSpan);
    if (!vertical)
        return;
    // The sweep plot has a second vertical axis, _plt1, which is fitted on its own; for the other
    // plots the second entry is null and skipped.
    for (QCPAxis* y : {plot->axis(QCPAxis::atLeft), plot == _plt0 ? _plt1 : nullptr}) {
        if (!y)
            continue;
        y->rescale(true);
        // A little room above and below: the lowest and highest curves (the fundamental and
        // the 9th of a multiscan) would otherwise lie on the axis lines and vanish there.
        const QCPRange r = y->range();
        // A fitted range of 0 to 100 becomes -3 to 103. Each call fits afresh before widening, so
        // the margin does not build up from tick to tick.
        y->setRange(r.lower - 0.03 * r.size(), r.upper + 0.03 * r.size());
    }
}

void MainWindow::_replot_changed() {
    // Behind the Shifts view the plots wait: it redraws them when it makes way again.
    if (_shifts->shown())
        return;
    // Queued replots run when control returns to the event loop, and several requests for one plot
    // merge into one. The flags are reset only past the check above, so changes made behind the
    // Shifts view are not forgotten.
    if (_dirty_plt)
        ui.plt->replot(QCustomPlot::rpQueuedReplot);
    if (_dirty_pltB)
        ui.pltB->replot(QCustomPlot::rpQueuedReplot);
    if (_dirty_pltD)
        ui.pltD->replot(QCustomPlot::rpQueuedReplot);
    _dirty_plt = _dirty_pltB = _dirty_pltD = false;
}

void MainWindow::_update_indicator_F_single(int index, const std::vector<double>& history) {
    for (int i = 0; i < 5; ++i)
        set_if_changed(frequency_label(ui, i),
                       i == index ? indicator_text(newest(history), 1) : QStringLiteral("nan"));
}

void MainWindow::_update_indicator_D_single(int index, const std::vector<double>& history) {
    // Dissipation is shown in millionths: 0.0000123456 becomes 12.3456 and is rounded to 12.346.
    // The overtones not being measured read "nan".
    for (int i = 0; i < 5; ++i)
        set_if_changed(dissipation_label(ui, i), i == index
                                                     ? indicator_text(newest(history) * 1e6, 3)
                                                     : QStringLiteral("nan"));
}

void MainWindow::_update_indicator_F(int index, const std::vector<double>& history) {
    set_if_changed(frequency_label(ui, index), scan_selector[std::size_t(index)]
                                                   ? indicator_text(newest(history), 1)
                                                   : QStringLiteral("nan"));
}

void MainWindow::_update_indicator_D(int index, const std::vector<double>& history) {
    set_if_changed(dissipation_label(ui, index), scan_selector[std::size_t(index)]
                                                     ? indicator_text(newest(history) * 1e6, 3)
                                                     : QStringLiteral("nan"));
}

// Takes the newest values as the new zero. They go to the members used for drawing and, as a
// RunReference, to the Shifts model and then the run. A calibration has no history to refer to and
// is ignored.
void MainWindow::reference() {
    const RunSnapshot& run = _run->snapshot();
    switch (run.source) {
    case SourceType::serial: {
        const std::vector<double>& F = run.single.frequency;
        if (std::isnan(newest(F)))
            return;
        _reference_value_frequency = F.front();
        // The newest dissipation may be NaN while the frequency is a number, so the nearest older
        // number is taken.
        _reference_value_dissipation = newest_number(run.single.dissipation);
        _reference_flag = true;
        RunReference shared;
        shared.stamp = newest(run.single.time);
        shared.frequency[std::size_t(_selected_overtone)] = _reference_value_frequency;
        shared.legacy_dissipation[std::size_t(_selected_overtone)] = _reference_value_dissipation;
        _shifts->model().fill_fitted(shared);
        _run->set_reference(shared);
        std::cout << " Reference set!     \r" << std::flush;
        break;
    }
    case SourceType::multiscan: {
        // As in a single measurement, a reference needs numbers: during the warm-up, or before
        // every overtone has a result, it would be NaN and blank that overtone's curves.
        std::array<double, 5> F{}, D{};
        // Values are gathered in local arrays first: a return at any overtone leaves the previous
        // reference complete instead of half replaced.
        for (int i = 0; i < _overtones_number_all; ++i) {
            const auto k = std::size_t(i);
            F[k] = newest_number(run.overtones[k].frequency);
            D[k] = newest_number(run.overtones[k].dissipation);
            if (std::isnan(F[k]))
                return;
        }
        // With no overtones the loop above rejects nothing, so this keeps an empty reference from
        // being set.
        if (_overtones_number_all <= 0)
            return;
        std::cout << " Reference set!     \r" << std::flush;
        _reference_flag = true;
        RunReference shared;
        for (int i = 0; i < _overtones_number_all; ++i) {
            const auto k = std::size_t(i);
            _reference_value_frequency_array[k] = shared.frequency[k] = F[k];
            _reference_value_dissipation_array[k] = shared.legacy_dissipation[k] = D[k];
            // The latest time of all overtones becomes the stamp. If an overtone has no time, the
            // comparison with NaN is false and std::max keeps its first argument, the stamp so
            // far.
            shared.stamp = std::max(shared.stamp, newest_number(run.overtones[k].time));
        }
        _shifts->model().fill_fitted(shared);
        _run->set_reference(shared);
        break;
    }
    case SourceType::calibration:
        break;
    }
}

// Values with and without the reference lie on different scales, so the plots are cleared as well.
// Switching both flags back on lets _autorange fit the vertical axes again after ranges set from
// the data.
void MainWindow::reference_not() {
    std::cout << " Reference reset!   \r" << std::flush;
    _reference_flag = false;
    _run->set_reference(std::nullopt);
    clear();
    _autorange_F = _autorange_D = true;
}

void MainWindow::_update_sample_size() {
    _run->clear_histories();
}

void MainWindow::clear() {
    if (std::isnan(newest(_run->snapshot().single.frequency)))
        return;
    std::cout << " All Plots Cleared!\r" << std::flush;
    _shifts->reset_reference();
    // The run's histories must be emptied along with the curves, or the next update would draw the
    // old points again.
    _update_sample_size();
    for (const auto* curves : {&_curves_F, &_curves_D})
        for (QCPGraph* curve : *curves)
            if (curve)
                curve->data()->clear();
    // Curves in the two lists above may be null, but these are used unchecked, so all of them must
    // exist before clear() can get this far.
    for (QCPGraph* curve : _sweep_multi)
        curve->data()->clear();
    _plots.temperatureCurve->data()->clear();
    _plots.amplitude->data()->clear();
    // Emptying the data changes nothing on screen by itself; the flags make the replot below
    // happen, or wait while the Shifts view is shown.
    _dirty_plt = _dirty_pltB = _dirty_pltD = true;
    _replot_changed();
}

void MainWindow::_log_data_plot() {
    console("THIS IS LOG DATA");
    // The window already exists and is only made visible; _raw_data_plot hides the same window
    // again.
    window_pro->show();
}

// The figure opens in a window of its own and this handler returns at once; a failure is
// reported in a box and leaves the run and this window as they are.
void MainWindow::_raw_data_plot() {
    console("THIS IS A RAW DATA");
    window_pro->hide();
    plot_sweep_spline::script(this);
}
