#pragma once

#include <QMainWindow>

#include "ui/mainWindow_new_ui.h"
#include "ui/plotSetup.h"

// The main window of the application.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `samples` is the -s value of the command line, which no acquisition source uses.
    explicit MainWindow(int samples = 0, QWidget* parent = nullptr);

    Ui_MainWindow ui;

private:
    void _configure_plot();

    int _samples;

    // The five plots (see PlotSet): sweep, phase axis, frequency, dissipation, temperature.
    QCPAxisRect* _plt0 = nullptr;
    QCPAxis* _plt1 = nullptr;
    QCPAxisRect* _plt2 = nullptr;
    QCPAxisRect* _pltD = nullptr;
    QCPAxisRect* _plt4 = nullptr;
    QCPLegend* _legend_f = nullptr;
    QCPLegend* _legend_D = nullptr;
    PlotSet _plots;
};
