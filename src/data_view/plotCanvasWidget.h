#pragma once

#include <QWidget>

#include <qcustomplot.h>

// A figure canvas alone in a vertical box layout that fills the widget; the canvas carries
// one plot, `axes`, filling the figure, with a title row above it and a legend inside.
class PlotCanvasWidget : public QWidget {
    Q_OBJECT
public:
    explicit PlotCanvasWidget(QWidget* parent = nullptr);

    QCustomPlot* canvas = nullptr;
    QCPAxisRect* axes = nullptr;
    QCPTextElement* title = nullptr;

    void set_title(const QString& text);
    // Puts the legend in the corner of the plot that covers the fewest data points.
    void place_legend_best();

    QSize sizeHint() const override { return QSize(640, 320); }
};
