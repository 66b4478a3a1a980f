#pragma once

#include <QWidget>

#include <array>

#include <qcustomplot.h>

#include "data_view/modelPlot.h"

class PlotCanvasWidget;
class QLabel;
class QPushButton;

// "Film model": the three properties of a run's model stacked in a resizable window of their
// own (dρ, |G*₃|ρ and φ of a film; thickness, μ and η of a Voigt film; |G*|ρ, φ and ρη of the
// medium), drawn as the Model tab draws one. Each plot pans with a drag and zooms with the
// wheel; their time axes move together.
class ModelPlotsWindow : public QWidget {
    Q_OBJECT
public:
    explicit ModelPlotsWindow(QWidget* parent = nullptr);

    void show_series(const model_run::Series& series, const model_plot::Frame& frame);
    void show_failure(const QString& why);
    // Every plot back to all its data.
    void home();

    std::array<PlotCanvasWidget*, 3> plots{};
    QLabel* message_label = nullptr;
    QPushButton* home_btn = nullptr;

private:
    std::array<QCPRange, 3> _home_y{};
    QCPRange _home_x;
};
