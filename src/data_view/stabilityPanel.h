#pragma once

#include <QWidget>

#include <memory>
#include <optional>

#include "data_stats/stabilityFigures.h"

class PlotCanvasWidget;
class QComboBox;
class QCPGraph;
class QLabel;

// The viewer's Stability tab: the overlapping Allan deviation of Δf_n/n against τ of every
// overtone over the chosen interval on log-log axes, the chosen overtone's curve drawn
// bold, and beside it that overtone's noise SD, the mass resolution it means and the drift.
class StabilityPanel : public QWidget {
    Q_OBJECT
public:
    explicit StabilityPanel(QWidget* parent = nullptr);

    // The overtone chosen stays chosen when the file still has it.
    void show_data(std::shared_ptr<const measurement_table::Table> table,
                   const shift_report::Interval& initial, const shift_report::Interval& final,
                   double f0);
    void show_failure(const QString& why);

    const std::optional<stability_figures::Figures>& figures() const { return _figures; }

    QComboBox* overtone_box = nullptr;
    QComboBox* interval_box = nullptr; // initial or final
    // The curve of overtone n; nullptr when none is drawn.
    QCPGraph* curve_of(int n) const;
    PlotCanvasWidget* plot = nullptr;
    QLabel* figures_label = nullptr;

private:
    void draw();

    std::shared_ptr<const measurement_table::Table> _table;
    shift_report::Interval _initial, _final;
    double _f0 = 0;
    std::optional<stability_figures::Figures> _figures;
};
