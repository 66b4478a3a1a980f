#include "data_view/panelPlot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "data_view/plotCanvasWidget.h"

namespace {

// The points are of the stored column; the curve's shift of each is drawn. A shift times a
// constant keeps the rows of the smallest and largest values the extremes.
void set_points(QCPGraph* graph, const decimation::Points& points, const ShiftColumn& y) {
    QVector<QCPGraphData> data(int(points.x.size()));
    for (int p = 0; p < data.size(); ++p)
        data[p] = QCPGraphData(points.x[std::size_t(p)], y.of(points.y[std::size_t(p)]));
    graph->data()->set(data, std::is_sorted(points.x.begin(), points.x.end()));
}

} // namespace

PanelPlot::PanelPlot(PlotCanvasWidget* target) : QObject(target), _target(target) {
    connect(_target->axes->axis(QCPAxis::atBottom),
            QOverload<const QCPRange&>::of(&QCPAxis::rangeChanged), this,
            [this] { draw_visible(); });
    // The legend in one row leaves a short panel's curves in view.
    _target->canvas->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    _target->canvas->legend->setWrap(5);
    // Panels share a small screen's height: three value ticks keep their labels apart.
    _target->axes->axis(QCPAxis::atLeft)->ticker()->setTickCount(3);
    // A new width is a new number of pixel columns to fill; the layout is done by then and
    // the drawing still to come.
    connect(_target->canvas, &QCustomPlot::afterLayout, this, [this] {
        if (_target->axes->width() != _columns)
            draw_visible();
    });
}

void PanelPlot::set_curves(std::shared_ptr<const std::vector<double>> x,
                           std::vector<Curve> curves) {
    QCustomPlot* canvas = _target->canvas;
    canvas->clearGraphs();
    _graphs.clear();
    _series.clear();
    _x = std::move(x);
    _curves = std::move(curves);
    // A column without values draws nothing.
    _curves.erase(std::remove_if(_curves.begin(), _curves.end(),
                                 [](const Curve& c) { return !c.y.source(); }),
                  _curves.end());
    _series.reserve(_curves.size());
    for (const Curve& curve : _curves) {
        _series.emplace_back(curve.x ? curve.x.get() : _x.get(), curve.y.source());
        QCPGraph* graph = canvas->addGraph(_target->axes->axis(QCPAxis::atBottom),
                                           _target->axes->axis(QCPAxis::atLeft));
        QPen pen(curve.colour);
        pen.setWidthF(0.8);
        graph->setPen(pen);
        graph->setName(curve.name);
        _graphs.push_back(graph);
    }
    // The overtones need a legend; a lone quantity such as the temperature is named by its axis.
    canvas->legend->setVisible(std::any_of(_curves.begin(), _curves.end(),
                                           [](const Curve& c) { return c.overtone != 0; }));
    const double inf = std::numeric_limits<double>::infinity();
    for (std::size_t c = 0; c < _series.size(); ++c)
        set_points(_graphs[c], _series[c].visible(-inf, inf, std::max(1, _target->axes->width())),
                   _curves[c].y);
    canvas->rescaleAxes();
    // Ranges and margins must be known before the emptiest corner can be found.
    canvas->replot();
    _target->place_legend_best();
    canvas->replot();
}

void PanelPlot::release() {
    _series.clear();
    for (Curve& curve : _curves) {
        curve.y = ShiftColumn();
        curve.owner.reset();
        curve.x.reset();
    }
    _x.reset();
}

void PanelPlot::draw_visible() {
    const QCPRange range = _target->axes->axis(QCPAxis::atBottom)->range();
    _columns = _target->axes->width();
    const int columns = std::max(1, _columns);
    for (std::size_t c = 0; c < _series.size() && c < _graphs.size(); ++c)
        set_points(_graphs[c], _series[c].visible(range.lower, range.upper, columns), _curves[c].y);
}

void PanelPlot::set_markers(const std::vector<plot_markers::Marker>& markers) {
    _markers = plot_markers::redraw(_target->axes, std::move(_markers), markers);
    _target->canvas->replot();
}

void PanelPlot::set_clock_axis(bool clock) {
    QCPAxis* x = _target->axes->axis(QCPAxis::atBottom);
    if (clock) {
        QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
        ticker->setDateTimeFormat(QStringLiteral("HH:mm:ss"));
        // The x values are the wall clock as written, counted as if it were UTC.
        ticker->setDateTimeSpec(Qt::UTC);
        x->setTicker(ticker);
        x->setLabel(tr("Clock time"));
    } else {
        x->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
        x->setLabel(QStringLiteral("Relative Time (sec)"));
    }
}

void PanelPlot::set_shown(int overtone, bool shown) {
    QCPGraph* graph = graph_of(overtone);
    if (!graph)
        return;
    graph->setVisible(shown);
    if (auto* item = _target->canvas->legend->itemWithPlottable(graph))
        item->setTextColor(shown ? QColor(Qt::black) : QColor(Qt::gray));
}

int PanelPlot::overtone_of(const QCPGraph* graph) const {
    for (std::size_t c = 0; c < _graphs.size(); ++c)
        if (_graphs[c] == graph)
            return _curves[c].overtone;
    return 0;
}

QCPGraph* PanelPlot::graph_of(int overtone) const {
    for (std::size_t c = 0; c < _graphs.size(); ++c)
        if (_curves[c].overtone == overtone)
            return _graphs[c];
    return nullptr;
}
