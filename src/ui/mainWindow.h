#pragma once

#include <QMainWindow>

#include <memory>
#include <optional>

#include "processors/deviceLink.h"
#include "ui/mainWindow_new_ui.h"
#include "ui/plotSetup.h"

class Worker;

// The main window of the application. Its work is split by concern over a few files:
// mainWindow.cpp (construction, wiring, source change, Start, Stop, enabling, close),
// mainWindow_plots.cpp (the timer's update pipeline, indicators, reference, clear),
// mainWindow_temperature.cpp (the temperature and PID panel) and mainWindow_versions.cpp
// (the firmware and software version checks).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `samples` is the -s value of the command line, which no acquisition source uses.
    explicit MainWindow(int samples = 0, QWidget* parent = nullptr);
    ~MainWindow() override;

    Ui_MainWindow ui;

    // True while a Worker exists whose acquisition process is alive.
    bool acquisition_running() const;

    // Temperature and PID panel
    void Temperature_Control_ON();
    void Temperature_Control_OFF();
    void temperatureSet();
    void PID_Set();
    void _PID_setting_changed(int index);
    void _datalog_sampling_time_changed(int index);
    void _TEC_Reset_button();
    void _set_PID_T_default();
    int _get_sampling_time() const;
    void _update_TEC_status(std::optional<double> status);
    void _Temperature_PID_Setting_isEnabled(bool enabled);

    // Firmware and software version checks
    void get_firmware_version(bool autoMode);
    void get_web_info(bool autoMode);
    bool internet_on();

private:
    void _configure_plot();
    // Temperature and PID panel: the panel values into the control file.
    double _get_temperature();
    void _get_PID();
    // The window's own link for the port chosen now; a command it could not send is
    // reported on the console and in the info bar.
    void _setup_link();
    void _report_link_failure(const std::string& command);
    // Firmware and software version checks
    void _run_firmware_updater();

    int _samples;
    std::unique_ptr<Worker> _worker;

    // The five plots (see PlotSet): sweep, phase axis, frequency, dissipation, temperature.
    QCPAxisRect* _plt0 = nullptr;
    QCPAxis* _plt1 = nullptr;
    QCPAxisRect* _plt2 = nullptr;
    QCPAxisRect* _pltD = nullptr;
    QCPAxisRect* _plt4 = nullptr;
    QCPLegend* _legend_f = nullptr;
    QCPLegend* _legend_D = nullptr;
    PlotSet _plots;

    // Temperature and PID panel
    LinkSettings _my_serial; // the window's own link, set up anew before every use
    int _TEC_status = 0;
    int _old_value = 0;
};
