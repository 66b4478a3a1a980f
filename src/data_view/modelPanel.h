#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "data_report/modelRun.h"
#include "data_report/stepsReport.h"
#include "data_view/latestJob.h"
#include "data_view/modelPlot.h"
#include "data_view/modelPlotsWindow.h"

class PlotCanvasWidget;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QStackedWidget;

// The viewer's Model tab: a film property of the run against time, solved row by row against
// the initial interval with the solution, medium and density chosen beside the plot, with its
// ±SD band, the run's markers and the intervals. One property at a time fits the tab; "Plots…"
// opens the "Film model" window with three stacked. Solving runs off the GUI thread.
class ModelPanel : public QWidget {
    Q_OBJECT
public:
    explicit ModelPanel(QWidget* parent = nullptr);
    ~ModelPanel() override;

    // A run processed: `overtones` are those it has, for the solutions offered; solves it
    // against `initial`.
    void show_run(std::string csv_path, const std::vector<int>& overtones,
                  const shift_report::Interval& initial, const shift_report::Interval& final);
    // The intervals changed: a new initial interval is a new reference and solves again.
    void set_intervals(const shift_report::Interval& initial, const shift_report::Interval& final);
    void show_failure(const QString& why);

    // The model the controls choose (f0 comes from the run).
    model_solutions::ModelSettings settings() const;
    // The film each plateau of the Steps tab is solved with: the chosen n1:n2,n3 and medium;
    // 3:5,3 when another model is chosen.
    steps_report::FilmChoice film_choice() const;

    bool solving() const { return _job.running(); }
    // The last solution drawn; none while waiting or after a failure.
    const std::optional<model_run::Series>& series() const { return _series; }
    const model_plot::Frame& frame() const { return _frame; }

    QComboBox* solution_box = nullptr;
    QComboBox* medium_box = nullptr;
    QDoubleSpinBox* density_box = nullptr; // of a Voigt film
    QComboBox* property_box = nullptr;
    QPushButton* plots_btn = nullptr;
    QLabel* status_label = nullptr;
    QLabel* message_label = nullptr; // in place of the plot while there is none
    PlotCanvasWidget* plot = nullptr;
    // The "Film model" window once opened.
    ModelPlotsWindow* plots_window() const { return _window; }

signals:
    // The solution or the medium changed: the plateaus' films change with them.
    void film_choice_changed();

private:
    void offer_solutions(const std::vector<int>& overtones);
    void offer_properties();
    void solve();
    void draw();
    void open_plots();

    std::string _path;
    model_plot::Frame _frame;
    std::optional<model_run::Series> _series;
    LatestJob _job;
    QStackedWidget* _stack = nullptr;
    QPointer<ModelPlotsWindow> _window;
};
