/*
 * Shades two time intervals on a set of plots and lets a mouse drag rewrite them. The four spin
 * boxes hold the intervals, and the bands are redrawn from them. A drag runs through press, move
 * and release, tied together by _dragging, and stays in _drag_from and _drag_to until release
 * writes it to the boxes. Times are kept in relative seconds, so pixel positions are mapped back
 * on the way in and band edges mapped forward on the way out.
 */
#include "data_view/intervalBands.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

#include "data_view/navigationToolbar.h"
#include "data_view/plotCanvasWidget.h"

IntervalBands::IntervalBands(const std::array<QDoubleSpinBox*, 4>& boxes, QWidget* parent)
    : QObject(parent), _boxes(boxes) {
    _selector = new QWidget(parent);
    _selector->setObjectName(QStringLiteral("drag_selector"));
    auto* row = new QHBoxLayout(_selector);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(tr("Drag sets:"), _selector));
    _mode = new QComboBox(_selector);
    _mode->setObjectName(QStringLiteral("drag_mode"));
    // The item's index is read directly as a Which, so the order must stay none 0, initial 1,
    // final 2.
    _mode->addItems({tr("none"), tr("initial"), tr("final")});
    _mode->setToolTip(tr("Drag across a plot to set the initial or the final interval"));
    row->addWidget(_mode);
    row->addStretch();
    connect(_mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &IntervalBands::set_mode);
    for (QDoubleSpinBox* box : _boxes)
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this] {
            // Release writes two boxes in a row, and setValue emits valueChanged at once. Without
            // this check listeners would hear of an interval with one new and one old end.
            if (_setting)
                return;
            draw_boxes();
            emit intervals_changed();
        });
}

QCPItemRect* IntervalBands::new_band(PlotCanvasWidget* plot, Which which) {
    auto* band = new QCPItemRect(plot->canvas);
    band->setLayer(QStringLiteral("grid")); // under the curves
    band->setClipAxisRect(plot->axes);
    // x follows the axis, so the band moves with pan and zoom; y is a fraction of the axis
    // rectangle, so the height does not depend on the y range.
    for (QCPItemPosition* corner : {band->topLeft, band->bottomRight}) {
        corner->setAxes(plot->axes->axis(QCPAxis::atBottom), plot->axes->axis(QCPAxis::atLeft));
        corner->setAxisRect(plot->axes);
        corner->setTypeX(QCPItemPosition::ptPlotCoords);
        corner->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    band->setPen(Qt::NoPen);
    band->setBrush(which == kFinal ? QColor(235, 130, 20, 50) : QColor(30, 120, 220, 50));
    band->setSelectable(false);
    return band;
}

// Accepts the ends in either order: start 30 and stop 10 shade 10 to 30. In y, 0 is the top edge
// of the axis rectangle and 1 the bottom.
void IntervalBands::place(QCPItemRect* band, double start, double stop) {
    band->topLeft->setCoords(std::min(start, stop), 0);
    band->bottomRight->setCoords(std::max(start, stop), 1);
}

void IntervalBands::add_plot(PlotCanvasWidget* widget, NavigationToolbar* toolbar) {
    // The handlers below capture this struct by value, because a reference into _plots would
    // dangle once a later push_back reallocates the vector.
    Plot plot{widget, toolbar, new_band(widget, kInitial), new_band(widget, kFinal)};
    _plots.push_back(plot);
    QCustomPlot* canvas = widget->canvas;
    connect(canvas, &QCustomPlot::mousePress, this,
            [this, plot](QMouseEvent* e) { press(plot, e); });
    connect(canvas, &QCustomPlot::mouseMove, this, [this, plot](QMouseEvent* e) { move(plot, e); });
    connect(canvas, &QCustomPlot::mouseRelease, this,
            [this, plot](QMouseEvent* e) { release(plot, e); });
    // Turning pan or zoom on ends dragging intervals.
    for (QAction* action : {toolbar->action_pan, toolbar->action_zoom})
        connect(action, &QAction::toggled, this, [this](bool on) {
            // Only switching on counts, so set_mode can turn both tools off without cancelling the
            // mode just chosen.
            if (on)
                _mode->setCurrentIndex(kNone);
        });
    draw_boxes();
}

// The two functions must be inverses of each other, or a dragged band would jump on release. An
// empty function means x is relative time itself.
void IntervalBands::set_axis(std::function<double(double)> x_of_time,
                             std::function<double(double)> time_of_x) {
    _x_of_time = std::move(x_of_time);
    _time_of_x = std::move(time_of_x);
    draw_boxes();
}

void IntervalBands::set_mode(int which) {
    // Switching pan or zoom on sets the mode to none and so leads here; going on would turn that
    // tool straight off again.
    if (which == kNone)
        return;
    for (const Plot& plot : _plots) {
        plot.toolbar->set_pan(false);
        plot.toolbar->set_zoom(false);
    }
}

shift_report::Interval IntervalBands::interval(Which which) const {
    const std::size_t first = which == kFinal ? 2 : 0;
    return {_boxes[first]->value(), _boxes[first + 1]->value()};
}

// Counts from 0 in the order of add_plot; at() throws std::out_of_range for an index beyond the
// last plot.
QCPItemRect* IntervalBands::band(std::size_t plot, Which which) const {
    return which == kFinal ? _plots.at(plot).final : _plots.at(plot).initial;
}

void IntervalBands::press(const Plot& plot, QMouseEvent* event) {
    if (_mode->currentIndex() == kNone || event->button() != Qt::LeftButton ||
        !plot.widget->axes->rect().contains(event->pos()))
        return;
    _dragging = true;
    const double x = plot.widget->axes->axis(QCPAxis::atBottom)->pixelToCoord(event->x());
    // Stored as relative time, not as a pixel or axis value, so it can go into the boxes
    // unchanged.
    _drag_from = _drag_to = _time_of_x ? _time_of_x(x) : x;
}

void IntervalBands::move(const Plot& plot, QMouseEvent* event) {
    if (!_dragging)
        return;
    const double x = plot.widget->axes->axis(QCPAxis::atBottom)->pixelToCoord(event->x());
    _drag_to = _time_of_x ? _time_of_x(x) : x;
    // While dragging, the boxes keep their old values: the dragged interval is drawn from the
    // drag's ends and the other one from its boxes.
    const shift_report::Interval i = interval(kInitial), f = interval(kFinal);
    if (_mode->currentIndex() == kInitial)
        draw(_drag_from, _drag_to, f.start, f.end);
    else
        draw(i.start, i.end, _drag_from, _drag_to);
}

void IntervalBands::release(const Plot& plot, QMouseEvent* event) {
    if (!_dragging)
        return;
    // Takes in the final mouse position. It must come before _dragging is cleared, since move
    // ignores events outside a drag.
    move(plot, event);
    _dragging = false;
    const std::size_t first = _mode->currentIndex() == kFinal ? 2 : 0;
    // Both ends are set before anyone hears of the change.
    _setting = true;
    // Sorting lets a drag run leftwards: from 50 to 20 stores start 20 and stop 50.
    _boxes[first]->setValue(std::min(_drag_from, _drag_to));
    _boxes[first + 1]->setValue(std::max(_drag_from, _drag_to));
    _setting = false;
    // The boxes may round or limit what they were given, so the bands are redrawn from the stored
    // values. The box handler was muted, so this and the signal are done here.
    draw_boxes();
    emit intervals_changed();
}

void IntervalBands::draw_boxes() {
    draw(_boxes[0]->value(), _boxes[1]->value(), _boxes[2]->value(), _boxes[3]->value());
}

void IntervalBands::draw(double initial_start, double initial_stop, double final_start,
                         double final_stop) {
    const auto x = [this](double time) { return _x_of_time ? _x_of_time(time) : time; };
    for (const Plot& plot : _plots) {
        place(plot.initial, x(initial_start), x(initial_stop));
        place(plot.final, x(final_start), x(final_stop));
        // A queued replot lets several requests made in quick succession, as during a drag, end in
        // one repaint.
        plot.widget->canvas->replot(QCustomPlot::rpQueuedReplot);
    }
}
