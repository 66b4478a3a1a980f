#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>
#include <vector>

#include "data_stats/fittedSeries.h"
#include "data_stats/intervalStats.h"
#include "data_stats/measurementTable.h"
#include "data_stats/shiftColumn.h"
#include "data_stats/sweepsTable.h"
#include "data_view/panelPlot.h"
#include "data_view/viewerLayout.h"
#include "run_files/runMetadata.h"

class IntervalBands;
class NavigationToolbar;
class QMessageBox;
class QTimer;
class ResultTabs;

// The stored-data viewer: loads a measurement CSV file (multiscan or a single measurement's,
// 5 or 10 MHz), plots the chosen frequency and dissipation quantities of its overtones and
// the temperature, marks the run's events, and compares an initial with a final time
// interval. When the per-sweep results file lies beside the CSV, the frequency and dissipation
// panels also offer every sweep's fitted Δf_n/n, ΔD_n and ΔΓ_n, against the initial interval.
// Opening the per-sweep results file itself opens its measurement CSV. A top-level window; closing
// it only hides it, so its data is there the next time. Any failure is shown in a message box and
// on the console and leaves the loaded series, the plots and the output box as they were.
class DataViewWindow : public QMainWindow {
    Q_OBJECT
public:
    DataViewWindow();
    ~DataViewWindow() override;

    data_view::ViewerLayout ui;
    NavigationToolbar* toolbar_F = nullptr;
    NavigationToolbar* toolbar_D = nullptr;
    NavigationToolbar* toolbar_T = nullptr;
    // Runs every 3 s while Follow is checked.
    QTimer* follow_timer = nullptr;
    IntervalBands* bands = nullptr; // the intervals on the plots
    ResultTabs* results = nullptr;  // output box, Statistics, Stability

    QString filename_csv;
    std::vector<double> time_relative;
    // The shifts by overtone index against each column's first number (dissipation: the
    // stored column's, times 10^6); all NaN for an overtone the file does not have. They read
    // the loaded table in place.
    ShiftColumn f_0, f_1, f_2, f_3, f_4;
    ShiftColumn d_0, d_1, d_2, d_3, d_4;

    void openFileNameDialog();
    // Loads `filename_csv` into the series; false (with the message shown) when it cannot.
    bool get_data();
    void update_graph();
    void process_data();
    // Reads the rows the file has gained and draws them; a panel the user has zoomed or
    // panned keeps its view, an unzoomed one takes in the new data.
    void follow_now();

    // The per-sweep results beside the loaded file; none without them.
    const sweeps_table::Table* sweeps() const { return _sweeps.get(); }

    // The last failure message shown, for the caller's checks; empty after a success.
    const QString& last_error() const { return _last_error; }

private:
    void report_failure(const QString& message);
    // The window's first size kept within the screen.
    void fit_to_screen();
    // With `home` every panel shows all its data; otherwise only the unzoomed ones do.
    void draw(bool home);
    void show_overtones();
    // The shift columns and relative times of the loaded table.
    void take_columns();
    interval_stats::ShiftSeries loaded_series() const;
    // Reads the per-sweep results beside the loaded file, if there are any; a file that
    // cannot be read is said on the console and leaves the fitted choices out.
    void load_sweeps();
    // The fitted curves of a panel, on the x axis of the rows `x`.
    std::vector<PanelPlot::Curve> fitted_curves(fitted_series::Quantity what,
                                                const std::array<const char*, 5>& labels,
                                                const std::vector<double>& x) const;

    bool _loaded = false;
    // Shared with the result tabs, which compute from the rows plotted; Follow appends to it.
    std::shared_ptr<measurement_table::Table> _table;
    std::shared_ptr<const sweeps_table::Table> _sweeps;
    qint64 _sweeps_size = 0;
    run_metadata::Notes _notes;
    qint64 _loaded_size = 0;
    std::array<PanelPlot*, 3> _panels{}; // frequency, dissipation, temperature
    QString _last_error;
    QPointer<QMessageBox> _box;
};
