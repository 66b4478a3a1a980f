#pragma once

#include <QWidget>

#include <memory>
#include <optional>

#include "data_view/stabilityFigures.h"

class PlotCanvasWidget;
class QComboBox;
class QLabel;

// The viewer's Stability tab: for the chosen overtone, the overlapping Allan deviation of
// Δf_n/n against τ over the initial interval on log-log axes, and beside it the noise SD, the
// mass resolution it means and the drift.
class StabilityPanel : public QWidget {
    Q_OBJECT
public:
    explicit StabilityPanel(QWidget* parent = nullptr);

    // The overtone chosen stays chosen when the file still has it.
    void show_data(std::shared_ptr<const measurement_table::Table> table,
                   const shift_report::Interval& initial, double f0);
    void show_failure(const QString& why);

    const std::optional<stability_figures::Figures>& figures() const { return _figures; }

    QComboBox* overtone_box = nullptr;
    PlotCanvasWidget* plot = nullptr;
    QLabel* figures_label = nullptr;

private:
    void draw();

    std::shared_ptr<const measurement_table::Table> _table;
    shift_report::Interval _initial;
    double _f0 = 0;
    std::optional<stability_figures::Figures> _figures;
};
