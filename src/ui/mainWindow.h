#pragma once

#include <QMainWindow>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "base/constants.h"
#include "control/runSnapshot.h"
#include "control/runStatus.h"
#include "control/timedSteps.h"
#include "ui/heldControls.h"
#include "ui/mainWindowLayout.h"
#include "ui/plotSetup.h"
#include "ui/temperaturePanel.h"
#include "ui/versionChecks.h"

class ArchiveOption;
class PeakPositionOption;
class DataFolderChoice;
class DataViewWindow;
class LiveMarkers;
class QCloseEvent;
class RunController;
class ShiftsView;
class VersionChecker;
class Worker;

// The main window of the application. The run itself is the RunController's; the window
// maps its snapshots to widgets and forwards its buttons. The temperature and PID panel
// (TemperaturePanel) and the version checks (VersionChecks) are parts of their own. The
// window's work is split by concern over three files: mainWindow.cpp (construction, wiring,
// source change, Start, Stop, timed sequences, enabling, close), mainWindowPlots.cpp (a
// snapshot drawn: status, single and calibration plots, indicators, markers, reference, clear)
// and mainWindowMultiscan.cpp (the multiscan drawing).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `samples` is the -s value of the command line, which no acquisition source uses.
    explicit MainWindow(int samples = 0, QWidget* parent = nullptr);
    ~MainWindow() override;

    MainWindowLayout ui;

    // True while the run's acquisition process is alive.
    bool acquisition_running() const;
    // True while Stop, the close during a run, a calibration's end or the TEC reset goes
    // through its timed steps; the controls that could start another sequence are disabled
    // meanwhile.
    bool steps_running() const;

    // Source change, Start, Stop (through the run controller), enabling.
    void start();
    void stop();
    void _source_changed(int index);
    void _update_scan_selector();
    void _enable_ui(bool enabled);
    // Hands a worker whose run has begun to the run controller and sets the window up for it
    // (what Start does after a successful start). Benchmarks hand in prepared workers here.
    void begin_run(std::unique_ptr<Worker> worker);

    // Marks this moment of the measurement with the marker field's text (Mark, Ctrl+M).
    void mark();

    // Live plots and indicators: one tick of the run, drawn.
    void _update_plot();
    void clear();
    void reference();
    void reference_not();
    void _update_indicator_F_single(int index, const std::vector<double>& history);
    void _update_indicator_D_single(int index, const std::vector<double>& history);
    void _update_indicator_F(int index, const std::vector<double>& history);
    void _update_indicator_D(int index, const std::vector<double>& history);
    void _log_data_plot();
    void _raw_data_plot();
    // Column 0 of the peak file; empty when it cannot be read.
    static std::vector<double> load_frequencies_file();
    // Indicator text: the value rounded to `decimals` places, as the shortest decimal text
    // with at least one digit after the point; "nan" for a value that is not a number.
    static QString indicator_text(double value, int decimals);

    // The stored-data viewer: made hidden with the window, shown by LOG DATA VIEW. It is a
    // top-level window of its own and keeps its data while hidden.
    std::unique_ptr<DataViewWindow> window_pro;

    // Overtones the multiscan plots show, index 0 (fundamental) to 4 (9th).
    std::array<bool, 5> scan_selector{};

    // The run's datalog sampling time in seconds; -1 for the default.
    int _get_sampling_time() const;
    void _datalog_sampling_time_changed(int index);
    // The TEC reset as a timed sequence (see TemperaturePanel::reset_steps).
    void _TEC_Reset_button();

    // The temperature panel's and the version checks' actions, by the names the application
    // and the window's drivers call them.
    void Temperature_Control_ON() { _temperature->switch_on(); }
    void Temperature_Control_OFF() { _temperature->switch_off(); }
    void temperatureSet() { _temperature->send_set_point(); }
    void PID_Set() { _temperature->send_pid(); }
    void _PID_setting_changed(int index) { _temperature->apply_preset(index); }
    void _set_PID_T_default() { _temperature->restore_defaults(); }
    void _update_TEC_status(std::optional<double> status) {
        _temperature->show_controller_status(status);
    }
    void get_firmware_version(bool autoMode) { _versions->check_firmware(autoMode); }
    // Starts the software check; its outcome comes later, as console lines and boxes.
    void get_web_info(bool autoMode) { _versions->check_software(autoMode); }
    // The software check's checker, whose signal tells when a check has ended.
    VersionChecker* version_checker = nullptr;

signals:
    // After every run of the update pipeline.
    void plot_updated();
    // When Stop, the close during a run or the TEC reset has gone through its last step.
    void steps_finished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _configure_plot();
    void _connect_events();
    SourceType _current_source() const;
    // Start's per-source plot set-up and Stop's legend removal.
    void _add_run_curves(int index);
    void _remove_run_curves();
    void _help();
    // Timed sequences: the controls are held disabled from the first step until `done`.
    void _run_steps(std::vector<TimedSteps::Step> steps);
    // After a sequence's last step: the controls come back, and a close that came meanwhile
    // is carried out.
    void _steps_ended();
    // What Start and begin_run do once the run has begun.
    void _prepare_for_run();
    void _hold_controls();
    void _release_controls();
    void _close_other_windows();

    // Update pipeline stages (mainWindowPlots.cpp, mainWindowMultiscan.cpp): one snapshot of
    // the run and what it means, mapped to the widgets.
    void _show_run(const RunStatusView& view);
    void _show_status(const RunStatusView& view);
    void _end_calibration();
    void _draw_single(const RunSnapshot& run);
    void _draw_calibration(const RunSnapshot& run);
    // `curves` false: the indicators only (the plots are behind the Shifts view).
    void _draw_multiscan(const RunSnapshot& run, bool curves = true);
    void _show_multiscan_indicators(const RunSnapshot& run);
    void _draw_temperature(const RunSnapshot& run);
    void _draw_markers(const RunSnapshot& run);
    void _draw_sweep(const RunSnapshot& run, const std::vector<double>& frequencies, bool sorted);
    void _update_sample_size();
    void _set_vertical_range(QCPAxisRect* plot, double low, double high);
    void _autorange(QCPAxisRect* plot, bool vertical);
    void _replot_changed();

    int _samples;
    RunController* _run = nullptr;
    // The Shifts view, shown in place of the plots by its toggle.
    ShiftsView* _shifts = nullptr;
    ArchiveOption* _archive = nullptr;
    PeakPositionOption* _peak_position = nullptr;
    DataFolderChoice* _data_folder = nullptr;

    // The five plots (see PlotSet): sweep, phase axis, frequency, dissipation, temperature.
    QCPAxisRect* _plt0 = nullptr;
    QCPAxis* _plt1 = nullptr;
    QCPAxisRect* _plt2 = nullptr;
    QCPAxisRect* _pltD = nullptr;
    QCPAxisRect* _plt4 = nullptr;
    QCPLegend* _legend_f = nullptr;
    QCPLegend* _legend_D = nullptr;
    PlotSet _plots;
    // The run's markers on the frequency and dissipation plots.
    std::unique_ptr<LiveMarkers> _markers;

    // The run's frequency and dissipation curves by overtone index; they carry the legend
    // entries of the run. Multiscan sweeps are drawn in the sweep plot by overtone index.
    std::array<QCPGraph*, 5> _curves_F{};
    std::array<QCPGraph*, 5> _curves_D{};
    std::array<QCPGraph*, 5> _sweep_multi{};
    // Vertical auto-range of the frequency and dissipation plots; setting a range ends it.
    bool _autorange_F = true;
    bool _autorange_D = true;
    // Plot areas to replot at the end of this tick.
    bool _dirty_plt = false, _dirty_pltB = false, _dirty_pltD = false;

    // Reference (shifts from a chosen moment).
    bool _reference_flag = false;
    double _reference_value_frequency = 0;
    double _reference_value_dissipation = 0;
    std::array<double, 5> _reference_value_frequency_array{};
    std::array<double, 5> _reference_value_dissipation_array{};

    // The single measurement's sweep axis and overtone; the number of calibrated peaks.
    std::vector<double> _readFREQ;
    bool _readFREQ_sorted = false;
    int _selected_overtone = 0;
    int _overtones_number_all = 0;

    // Per-overtone extremes of the shifted multiscan curves.
    std::array<double, 5> _y_freq_max{}, _y_freq_min{}, _y_diss_max{}, _y_diss_min{};

    // The temperature and PID panel in the control grid; the version checks of the Info menu.
    TemperaturePanel* _temperature = nullptr;
    VersionChecks* _versions = nullptr;

    // Timed sequences and the control states they hold back.
    TimedSteps _steps;
    HeldControls _held;
    bool _firmware_action_held = false;
    bool _close_after_steps = false;
};
