#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <vector>

#include "data_view/dataViewWindow_ui.h"
#include "data_view/intervalStats.h"

class IntervalBands;
class NavigationToolbar;
class QMessageBox;
class ResultTabs;

// The stored-data viewer: loads a multiscan CSV file, plots the frequency and dissipation
// shifts of the five overtones and compares an initial with a final time interval. A
// top-level window; closing it only hides it, so its data is there the next time.
// Any failure is shown in a message box and on the console and leaves the loaded series,
// the plots and the output box as they were.
class DataViewWindow : public QMainWindow {
    Q_OBJECT
public:
    DataViewWindow();
    ~DataViewWindow() override;

    data_view::Ui_MainWindow ui;
    NavigationToolbar* toolbar_F = nullptr;
    NavigationToolbar* toolbar_D = nullptr;
    IntervalBands* bands = nullptr; // the intervals on the plots
    ResultTabs* results = nullptr;  // output box, Statistics, Stability

    QString filename_csv;
    std::vector<double> time_relative;
    std::vector<double> f_0, f_1, f_2, f_3, f_4;
    std::vector<double> d_0, d_1, d_2, d_3, d_4;

    void openFileNameDialog();
    // Loads `filename_csv` into the series; false (with the message shown) when it cannot.
    bool get_data();
    void update_graph();
    void process_data();

    // The last failure message shown, for the caller's checks; empty after a success.
    const QString& last_error() const { return _last_error; }

private:
    void report_failure(const QString& message);
    void plot(PlotCanvasWidget* target, const std::array<const std::vector<double>*, 5>& series,
              const std::array<const char*, 5>& labels, const QString& y_label,
              const QString& title);
    multiscan_csv::Series loaded_series() const;

    bool _loaded = false;
    QString _last_error;
    QPointer<QMessageBox> _box;
};
