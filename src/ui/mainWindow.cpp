#include "ui/mainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <iostream>
#include <utility>

#include "common/logger.h"
#include "control/runController.h"
#include "data_view/dataViewWindow.h"
#include "ui/archiveOption.h"
#include "ui/consoleClear.h"
#include "ui/dataFolderChoice.h"
#include "ui/liveCurve.h"
#include "ui/liveMarkers.h"
#include "ui/peakPositionOption.h"
#include "ui/plotAxes.h"
#include "ui/popUp.h"
#include "ui/shiftsView.h"

namespace {

const char* const kIndicatorStyle = "background-color:white; padding: 2 px; border-style: inset; "
                                    "border-color: gray; border-width: 1px;";

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

MainWindow::MainWindow(int samples, QWidget* parent) : QMainWindow(parent), _samples(samples) {
    ui.setupUi(this);
    _run = new RunController(this);
    // How much writing must be left on the data folder's disk before the window warns, and
    // how long rows that cannot be written are kept: settings, an hour each unless changed.
    const QSettings settings(QStringLiteral("Velmora"),
                             QString::fromStdString(Constants::app_title));
    _run->set_space_warning(
        settings.value(QStringLiteral("files/space_warning_minutes"), 60).toDouble() * 60);
    const double keep_minutes =
        settings.value(QStringLiteral("files/keep_unwritten_minutes"), 60).toDouble();
    if (keep_minutes > 0)
        _run->set_kept_unwritten(keep_minutes * 60);

    // The lists are filled before any handler is connected, so filling them triggers nothing;
    // the temperature panel fills its preset list before it wires its own controls.
    for (const std::string& name : Constants::app_sources)
        ui.cBox_Source->addItem(q(name));
    const auto running = [this] { return acquisition_running(); };
    _temperature = new TemperaturePanel(ui, {this, ui.cBox_Port, &_held, running});
    for (const std::string& name : Constants::SAMPLING_TIME_LIST)
        ui.cBox_sampling_time->addItem(q(name));
    ui.cBox_sampling_time->setCurrentIndex(Constants::SAMPLING_TIME_LIST_DEFAULT_INDEX);
    _archive = new ArchiveOption(ui.centralwidget);
    ui.gridLayout_5->addWidget(_archive, 2, 0, 1, 2);
    _peak_position = new PeakPositionOption(ui.centralwidget);
    ui.gridLayout_5->addWidget(_peak_position, 3, 0, 1, 2);
    _data_folder = new DataFolderChoice(ui.centralwidget);
    ui.gridLayout_5->addWidget(_data_folder, 4, 0, 1, 2);
    _run->set_folder_advice(DataFolderChoice::kAdvice);

    _configure_plot();
    _markers = std::make_unique<LiveMarkers>(std::vector<QCPAxisRect*>{_plt2, _pltD});
    // Wired once here: every tick of the run is drawn, however many runs follow.
    connect(_run, &RunController::updated, this,
            [this](const RunSnapshot&, const RunStatusView& view) { _show_run(view); });
    // Made after the plots' own handler: it draws the histories that tick has left.
    _shifts = new ShiftsView(*_run, {ui.pltB, ui.pltD, ui.plt}, ui.centralwidget);
    ui.verticalLayout_3->addWidget(_shifts);
    // Its toggle sits at the right end of the menu bar, above the plots, after the marker
    // field: the button row under them has no room left in a window 1200 pixels wide.
    ui.horizontalLayout_Marker->addWidget(_shifts->toggle());
    connect(_shifts, &ShiftsView::plots_return, this, [this] {
        const RunSnapshot& run = _run->snapshot();
        if (run.source == SourceType::multiscan) {
            const ViewFollow::Quiet quiet(*_plots.follow);
            _draw_multiscan(run);
        }
    });
    connect(_run, &RunController::calibration_finished, this, [this] { _steps_ended(); });
    connect(_run, &RunController::stop_finished, this, [this] {
        // A run that kept nothing says why, or its empty file would pass for a measurement.
        if (const auto why = _run->no_rows_reason()) {
            console("Warning: " + *why);
            ui.infobar->setText(
                QStringLiteral("<font color=#0000ff> Infobar </font><font color=#ff0000>%1</font>")
                    .arg(QString::fromStdString(*why).toHtmlEscaped()));
        }
        _steps_ended();
    });
    _connect_events();

    _source_changed(int(SourceType::calibration));
    ui.cBox_Source->setCurrentIndex(int(SourceType::calibration));

    // Every reading has the same look, the panel's temperature among them.
    for (QLabel* label : {ui.indicator_temperature, ui.F0, ui.F3, ui.F5, ui.F7, ui.F9, ui.D0, ui.D3,
                          ui.D5, ui.D7, ui.D9})
        label->setStyleSheet(kIndicatorStyle);

    _enable_ui(true);
    _temperature->enable_settings(false);

    _versions = new VersionChecks({this, ui.cBox_Port, running});
    version_checker = _versions->checker();
    _versions->check_software(true);
    // A first layout of the plot areas gives their axes tick labels, so the minimum size
    // the window takes from them keeps every axis label whole.
    for (PlotArea* area : {ui.plt, ui.pltB, ui.pltD})
        area->replot();

    _temperature->show_idle();
    scan_selector.fill(false);

    _temperature->restore_defaults();

    _y_freq_max.fill(0);
    _y_freq_min.fill(0);
    _y_diss_max.fill(0);
    _y_diss_min.fill(0);

    ui.cBox_sampling_time->setEnabled(_current_source() == SourceType::multiscan);

    connect(ui.actionFirmware, &QAction::triggered, _versions,
            [this] { _versions->check_firmware(false); });
    connect(ui.actionSoftware, &QAction::triggered, _versions,
            [this] { _versions->check_software(false); });
    connect(ui.actionHelp, &QAction::triggered, this, &MainWindow::_help);

    window_pro = std::make_unique<DataViewWindow>();
    window_pro->hide();
}

MainWindow::~MainWindow() = default;

bool MainWindow::acquisition_running() const {
    return _run->running();
}

bool MainWindow::steps_running() const {
    return _steps.running() || _run->stopping();
}

void MainWindow::_configure_plot() {
    _plots = configure_plots(ui.plt, ui.pltB, ui.pltD);
    _plt0 = _plots.sweep;
    _plt1 = _plots.phaseAxis;
    _plt2 = _plots.frequency;
    _pltD = _plots.dissipation;
    _plt4 = _plots.temperature;
    _legend_f = _plots.legendF;
    _legend_D = _plots.legendD;
    // Full histories zigzag with noise: the stroker's exact joins of 1.2-pixel antialiased
    // lines cost tens of milliseconds per replot, the fast polyline path a fraction of it.
    for (QCustomPlot* area : {static_cast<QCustomPlot*>(ui.plt), static_cast<QCustomPlot*>(ui.pltB),
                              static_cast<QCustomPlot*>(ui.pltD)})
        area->setPlottingHint(QCP::phFastPolylines, true);
    // The sweep and temperature plots share a row: fewer, fixed-count labels keep eight-digit
    // frequencies and times of day apart.
    auto sweepTicks = QSharedPointer<NonScientificAxis>::create();
    sweepTicks->setTickCount(2);
    sweepTicks->setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
    _plt0->axis(QCPAxis::atBottom)->setTicker(sweepTicks);
    _plt2->axis(QCPAxis::atBottom)->ticker()->setTickCount(4);
    _plt2->axis(QCPAxis::atBottom)->ticker()->setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
    _plt4->axis(QCPAxis::atBottom)->ticker()->setTickCount(1);
    _plt4->axis(QCPAxis::atBottom)->ticker()->setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
    // One sweep curve per overtone for multiscan, in the overtone's colour, default width.
    for (int i = 0; i < 5; ++i) {
        _sweep_multi[std::size_t(i)] =
            new LiveCurve(_plt0->axis(QCPAxis::atBottom), _plt0->axis(QCPAxis::atLeft));
        _sweep_multi[std::size_t(i)]->setPen(
            QPen(QColor(q(Constants::plot_color_multi[std::size_t(i)]))));
    }
}

void MainWindow::_connect_events() {
    connect(ui.pButton_Start, &QPushButton::clicked, this, &MainWindow::start);
    connect(ui.pButton_Stop, &QPushButton::clicked, this, &MainWindow::stop);
    connect(ui.pButton_Clear, &QPushButton::clicked, this, &MainWindow::clear);
    connect(ui.pButton_Reference, &QPushButton::clicked, this, &MainWindow::reference);
    connect(ui.pButton_Reference_Not, &QPushButton::clicked, this, &MainWindow::reference_not);
    connect(ui.pButton_Mark, &QPushButton::clicked, this, &MainWindow::mark);
    connect(ui.lineEdit_Marker, &QLineEdit::returnPressed, this, &MainWindow::mark);
    // The peaks offered are the new data folder's calibration.
    connect(_data_folder, &DataFolderChoice::changed, this,
            [this] { _source_changed(ui.cBox_Source->currentIndex()); });
    connect(ui.cBox_Source, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &MainWindow::_source_changed);
    connect(ui.cBox_sampling_time, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &MainWindow::_datalog_sampling_time_changed);
    connect(_temperature, &TemperaturePanel::reset_requested, this, &MainWindow::_TEC_Reset_button);
    connect(_temperature, &TemperaturePanel::not_sent, ui.infobar, &QLabel::setText);
    for (QRadioButton* toggle :
         {ui.radioBtn_F0, ui.radioBtn_F3, ui.radioBtn_F5, ui.radioBtn_F7, ui.radioBtn_F9})
        connect(toggle, &QRadioButton::clicked, this, &MainWindow::_update_scan_selector);
    connect(ui.rawData_btn, &QPushButton::clicked, this, &MainWindow::_raw_data_plot);
    connect(ui.logData_btn, &QPushButton::clicked, this, &MainWindow::_log_data_plot);
}

SourceType MainWindow::_current_source() const {
    return SourceType(std::clamp(ui.cBox_Source->currentIndex(), 0, 2));
}

void MainWindow::_update_scan_selector() {
    const QRadioButton* toggles[] = {ui.radioBtn_F0, ui.radioBtn_F3, ui.radioBtn_F5, ui.radioBtn_F7,
                                     ui.radioBtn_F9};
    for (std::size_t i = 0; i < scan_selector.size(); ++i)
        scan_selector[i] = toggles[i]->isChecked();
}

void MainWindow::_source_changed(int index) {
    if (index < 0 || index >= int(Constants::app_sources.size()))
        return;
    const std::string line = "Scanning the source: " + Constants::app_sources[std::size_t(index)];
    console(line);
    Logger::i("", line);

    const bool multiscan = index == int(SourceType::multiscan);
    for (QRadioButton* toggle :
         {ui.radioBtn_F0, ui.radioBtn_F3, ui.radioBtn_F5, ui.radioBtn_F7, ui.radioBtn_F9}) {
        toggle->setEnabled(multiscan);
        if (multiscan)
            toggle->setChecked(true);
    }
    ui.cBox_sampling_time->setEnabled(multiscan);
    if (multiscan)
        _update_scan_selector();

    ui.cBox_Port->clear();
    ui.cBox_Speed->clear();
    if (const auto ports = Worker::get_source_ports(index))
        for (const std::string& port : *ports)
            ui.cBox_Port->addItem(q(port));
    if (const auto speeds = Worker::get_source_speeds(index))
        for (const std::string& speed : *speeds)
            ui.cBox_Speed->addItem(q(speed));

    if (index == int(SourceType::serial) && ui.cBox_Speed->count() > 0)
        ui.cBox_Speed->setCurrentIndex(ui.cBox_Speed->count() - 1);
}

void MainWindow::start() {
    clear_console();
    console("Clicked START");
    Logger::i("", "Clicked START");

    const QString port = ui.cBox_Port->currentText();
    const auto started = _run->start({_current_source(),
                                      port.toStdString(),
                                      ui.cBox_Speed->currentText().toStdString(),
                                      _get_sampling_time(),
                                      _versions->firmware_version(),
                                      _archive->isChecked(),
                                      {_peak_position->method()}});
    if (!started) {
        // A reason from the worker (no calibration yet, no channels, no child) says more
        // than the port message would.
        if (!started.error().port_not_listed) {
            PopUp::warning(this, q(Constants::app_title), "Warning: " + q(started.error().reason));
            return;
        }
        console("Warning: port is not available!");
        Logger::i("", "Warning: port is not available");
        PopUp::warning(this, q(Constants::app_title),
                       QStringLiteral("Warning: Selected Port [%1] is not available!").arg(port));
        return;
    }
    _prepare_for_run();
}

void MainWindow::begin_run(std::unique_ptr<Worker> worker) {
    _run->adopt(std::move(worker));
    _prepare_for_run();
}

void MainWindow::_prepare_for_run() {
    _shifts->new_run();
    _reference_flag = false;
    _reference_value_frequency = 0;
    _reference_value_dissipation = 0;
    _reference_value_frequency_array.fill(0);
    _reference_value_dissipation_array.fill(0);

    // The curves of the previous run left its legends at Stop; now they go altogether.
    for (auto* curves : {&_curves_F, &_curves_D})
        for (QCPGraph*& curve : *curves) {
            if (curve)
                curve->parentPlot()->removeGraph(curve);
            curve = nullptr;
        }

    const RunSnapshot& run = _run->snapshot();
    const SourceType source = run.source;
    const auto speeds = Worker::get_source_speeds(int(source)).value_or(std::vector<std::string>{});
    if (source == SourceType::serial) {
        _readFREQ = run.sweep.axis;
        _readFREQ_sorted = std::is_sorted(_readFREQ.begin(), _readFREQ.end());
        _overtones_number_all = int(speeds.size());
        // The overtone is the one whose calibrated peak the worker selected; the list
        // position decides only when the peak is not found (typed text).
        const std::vector<double> peaks = load_frequencies_file();
        const auto found = std::find(peaks.begin(), peaks.end(), run.overtone_value);
        const int selected = found != peaks.end()
                                 ? int(found - peaks.begin())
                                 : _overtones_number_all - ui.cBox_Speed->currentIndex() - 1;
        _selected_overtone = std::clamp(selected, 0, 4);
        _add_run_curves(_selected_overtone);
        _plots.phase->data()->clear();
    } else if (source == SourceType::calibration) {
        _plots.phase->data()->clear();
    } else {
        _overtones_number_all = std::min(int(speeds.size()), 5);
        for (int i = 0; i < _overtones_number_all; ++i)
            _add_run_curves(i);
        for (QRadioButton* toggle :
             {ui.radioBtn_F0, ui.radioBtn_F3, ui.radioBtn_F5, ui.radioBtn_F7, ui.radioBtn_F9})
            toggle->setChecked(true);
        _update_scan_selector();
    }
    ui.pltB->replot(QCustomPlot::rpQueuedReplot);
    ui.pltD->replot(QCustomPlot::rpQueuedReplot);
    ui.plt->replot(QCustomPlot::rpQueuedReplot);

    _enable_ui(false);
    _autorange_F = _autorange_D = true;
    // A view the user held in the last run shows nothing of this one.
    _plots.follow->follow_all();
    if (source == SourceType::calibration) {
        ui.pButton_Clear->setEnabled(false);
        ui.pButton_Reference->setEnabled(false);
        ui.pButton_Reference_Not->setEnabled(false);
    }
}

void MainWindow::_add_run_curves(int index) {
    const auto i = std::size_t(index);
    QPen pen(QColor(q(Constants::plot_color_multi[i])));
    pen.setWidthF(Constants::plot_line_width);
    _curves_F[i] = new LiveCurve(_plt2->axis(QCPAxis::atBottom), _plt2->axis(QCPAxis::atLeft));
    _curves_D[i] = new LiveCurve(_pltD->axis(QCPAxis::atBottom), _pltD->axis(QCPAxis::atLeft));
    for (QCPGraph* curve : {_curves_F[i], _curves_D[i]}) {
        curve->setPen(pen);
        curve->setName(q(Constants::name_legend[i]));
        if (!curve->parentPlot()->legend->hasItemWithPlottable(curve))
            curve->addToLegend();
    }
}

void MainWindow::_remove_run_curves() {
    for (auto* curves : {&_curves_F, &_curves_D})
        for (QCPGraph* curve : *curves)
            if (curve)
                curve->removeFromLegend();
}

// The waits of Stop are spent in the event loop: the window repaints while the child ends and
// the controller is switched off, and the held controls keep a second sequence from starting.
void MainWindow::stop() {
    if (steps_running())
        return;
    _hold_controls();
    ui.infostatus->setStyleSheet(
        QStringLiteral("background: white; padding: 1px; border: 1px solid #cccccc"));
    ui.infostatus->setText(QStringLiteral("<font color=#000000 > Program Status Stanby</font>"));
    ui.infobar->setText(QStringLiteral("<font color=#0000ff > Infobar </font>"));
    _temperature->enable_switches();

    _remove_run_curves();
    ui.pltB->replot(QCustomPlot::rpQueuedReplot);
    ui.pltD->replot(QCustomPlot::rpQueuedReplot);
    _enable_ui(true);
    _run->stop({
        [this] { _temperature->switch_off(); },
        [this] {
            _temperature->reset_after_stop();
            clear();
            _held.set_enabled(ui.cBox_sampling_time, _current_source() == SourceType::multiscan);
        },
    });
}

void MainWindow::_TEC_Reset_button() {
    if (_steps.running())
        return;
    _run_steps(_temperature->reset_steps());
}

void MainWindow::_run_steps(std::vector<TimedSteps::Step> steps) {
    _hold_controls();
    _steps.run(std::move(steps), [this] { _steps_ended(); });
}

void MainWindow::_steps_ended() {
    _release_controls();
    emit steps_finished();
    // A close that came during the sequence is carried out now that it has ended.
    if (std::exchange(_close_after_steps, false))
        QTimer::singleShot(0, this, [this] { close(); });
}

// Every control that starts, stops or sends something; the plots and the viewers stay usable.
void MainWindow::_hold_controls() {
    if (_held.held())
        return;
    std::vector<QWidget*> controls{
        ui.pButton_Start,         ui.pButton_Stop, ui.pButton_Clear, ui.pButton_Reference,
        ui.pButton_Reference_Not, ui.cBox_Source,  ui.cBox_Port,     ui.cBox_Speed,
        ui.cBox_sampling_time,    _archive,        _peak_position};
    for (QWidget* w : _temperature->controls())
        controls.push_back(w);
    _held.hold(controls);
    // Firmware Info opens the port the sequence may be using.
    _firmware_action_held = ui.actionFirmware->isEnabled();
    ui.actionFirmware->setEnabled(false);
}

void MainWindow::_release_controls() {
    _held.release();
    ui.actionFirmware->setEnabled(_firmware_action_held);
}

void MainWindow::_enable_ui(bool enabled) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui.cBox_Port, ui.cBox_Speed, ui.pButton_Start,
                                         ui.cBox_Source, _archive, _peak_position, _data_folder})
        _held.set_enabled(w, enabled);
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui.pButton_Stop, ui.pButton_Clear, ui.pButton_Reference, ui.pButton_Reference_Not})
        _held.set_enabled(w, !enabled);
    _temperature->allow_reset(!enabled);
    // Markers belong to a measurement: a calibration has no metadata file to keep them.
    for (QWidget* w : std::initializer_list<QWidget*>{ui.pButton_Mark, ui.lineEdit_Marker})
        _held.set_enabled(w, !enabled && _run->snapshot().source != SourceType::calibration);
    _held.set_enabled(ui.cBox_sampling_time, enabled);
}

// A run is stopped before the window goes: the close waits in the event loop for Stop's steps
// (or a TEC reset's) and is carried out when they have ended.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (steps_running()) {
        _close_after_steps = true;
        event->ignore();
        return;
    }
    if (acquisition_running()) {
        const char* line = "Window closed without stopping the capture, application will stop...";
        console(line);
        Logger::i("", line);
        _close_after_steps = true;
        event->ignore();
        stop();
        return;
    }
    event->accept();
    _close_other_windows();
}

// The viewer and the sweep figures are top-level windows of their own; the program ends with
// the main window, so they close with it and the last-window rule ends the event loop.
void MainWindow::_close_other_windows() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && !w->close())
            w->hide();
}

int MainWindow::_get_sampling_time() const {
    const int index = ui.cBox_sampling_time->currentIndex();
    if (index <= 0)
        return -1;
    bool ok = false;
    const int seconds = ui.cBox_sampling_time->itemText(index).toInt(&ok);
    return ok ? seconds : -1;
}

void MainWindow::_datalog_sampling_time_changed(int) {
    console("datalog sampling time changed ");
}

void MainWindow::_help() {
    console("THIS IS DUMMY");
}
