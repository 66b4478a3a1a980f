/*
 * Replaces a plot's event markers: the earlier items are removed from the canvas, then a line and
 * a label are made for each marker. The canvas owns the items; the returned vector only remembers
 * them for the next call.
 */
#include "data_view/plotMarkers.h"

#include <qcustomplot.h>

namespace plot_markers {

std::vector<QCPAbstractItem*> redraw(QCPAxisRect* rect, std::vector<QCPAbstractItem*> previous,
                                     const std::vector<Marker>& markers) {
    QCustomPlot* canvas = rect->parentPlot();
    for (QCPAbstractItem* item : previous)
        canvas->removeItem(item);
    std::vector<QCPAbstractItem*> items;
    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    QCPAxis* y = rect->axis(QCPAxis::atLeft);
    const QPen pen(QColor(QStringLiteral("#8A6D00")), 1, Qt::DashLine);
    for (const Marker& m : markers) {
        auto* line = new QCPItemStraightLine(canvas);
        line->setClipAxisRect(rect);
        line->setPen(pen);
        for (QCPItemPosition* end : {line->point1, line->point2})
            end->setAxes(x, y);
        // A straight line item runs on past both its points, so two heights at one x give a
        // vertical line over the full plot whatever the value range.
        line->point1->setCoords(m.x, 0);
        line->point2->setCoords(m.x, 1);
        auto* text = new QCPItemText(canvas);
        text->setClipAxisRect(rect);
        text->setClipToAxisRect(true);
        text->position->setAxes(x, y);
        text->position->setAxisRect(rect);
        text->position->setTypeX(QCPItemPosition::ptPlotCoords);
        // The height is a fraction of the axis rectangle from its top: 0.02 of 200 pixels is 4,
        // and the label stays there when the value axis moves.
        text->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        text->position->setCoords(m.x, 0.02);
        text->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setPadding(QMargins(3, 0, 0, 0));
        text->setColor(pen.color());
        text->setText(m.label);
        items.push_back(line);
        items.push_back(text);
    }
    return items;
}

} // namespace plot_markers
