#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

#include "data_stats/decimation.h"
#include "data_stats/shiftColumn.h"
#include "data_view/plotMarkers.h"

class PlotCanvasWidget;
class QCPAbstractItem;
class QCPGraph;

// One panel of the viewer: its curves against a shared x, drawn through the decimation at
// the plot's pixel width and drawn again on every change of the x range (pan, zoom, resize),
// and the run's events as labelled vertical lines.
class PanelPlot : public QObject {
    Q_OBJECT
public:
    struct Curve {
        QString name;
        QColor colour;
        int overtone = 0;                  // 0: not an overtone's curve
        ShiftColumn y;                     // one value per x
        std::shared_ptr<const void> owner; // keeps what `y` reads alive
        // The curve's own x (a fitted sweep's times), rising; none: the panel's shared x.
        std::shared_ptr<const std::vector<double>> x;
    };

    explicit PanelPlot(PlotCanvasWidget* target);

    // Replaces the curves; the axes take in all the data and the legend moves to the
    // emptiest corner.
    // The x values are shared by the panels and must not change while drawn.
    void set_curves(std::shared_ptr<const std::vector<double>> x, std::vector<Curve> curves);
    // Lets go of the data the curves read before it changes; the drawn points stay until
    // the next set_curves.
    void release();
    void set_markers(const std::vector<plot_markers::Marker>& markers);
    // Clock time shows the x values (seconds since the epoch) as times of day.
    void set_clock_axis(bool clock);
    // A hidden overtone keeps its legend entry, greyed, so a click brings it back.
    void set_shown(int overtone, bool shown);
    // The overtone of a graph of this panel, 0 for another.
    int overtone_of(const QCPGraph* graph) const;
    QCPGraph* graph_of(int overtone) const;

private:
    void draw_visible();

    PlotCanvasWidget* _target;
    std::shared_ptr<const std::vector<double>> _x;
    std::vector<Curve> _curves;
    std::vector<decimation::DecimatedSeries>
        _series; // one per curve, over _x and its stored column
    std::vector<QCPGraph*> _graphs;
    std::vector<QCPAbstractItem*> _markers;
    int _columns = 0; // the plot's width in pixels at the last drawing
};
