#include "ui/liveCurve.h"

#include <QPaintEngine>

#include <algorithm>
#include <cmath>

#include "ui/lineCoverage.h"

namespace {

bool is_point(const QPointF& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// A raster target without scaling (the painter shifts antialiased drawing by half a pixel),
// antialiased, a solid pen wider than a pixel: what the mask draws as the stroker would. Pens
// of a pixel and less have the stroker's own fast path.
bool mask_draws(QCPPainter* painter) {
    const QPen& pen = painter->pen();
    return pen.widthF() > 1 && !pen.isCosmetic() &&
           !painter->modes().testFlag(QCPPainter::pmVectorized) && painter->paintEngine() &&
           painter->paintEngine()->type() == QPaintEngine::Raster &&
           painter->testRenderHint(QPainter::Antialiasing) && pen.style() == Qt::SolidLine &&
           pen.brush().style() == Qt::SolidPattern &&
           painter->transform().type() <= QTransform::TxTranslate;
}

} // namespace

void LiveCurve::set_points(const QVector<QCPGraphData>& points, bool sorted) {
    data()->set(points, sorted);
    double low = INFINITY, high = -INFINITY;
    for (const QCPGraphData& p : points) {
        if (std::isnan(p.value))
            continue;
        low = std::min(low, p.value);
        high = std::max(high, p.value);
    }
    _range_found = low <= high;
    _range = _range_found ? QCPRange(low, high) : QCPRange();
    _range_points = points.size();
}

void LiveCurve::append_points(const QVector<QCPGraphData>& points) {
    if (points.isEmpty())
        return;
    const bool cached = data()->size() == _range_points;
    data()->add(points, true);
    if (!cached)
        return; // the library's pass takes the range until set_points
    for (const QCPGraphData& p : points) {
        if (std::isnan(p.value))
            continue;
        _range = _range_found
                     ? QCPRange(std::min(_range.lower, p.value), std::max(_range.upper, p.value))
                     : QCPRange(p.value, p.value);
        _range_found = true;
    }
    _range_points = data()->size();
}

QCPRange LiveCurve::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain,
                                  const QCPRange& inKeyRange) const {
    // Anything else than the whole range, or points cleared or written around set_points,
    // takes the library's pass over the data.
    if (inSignDomain != QCP::sdBoth || inKeyRange != QCPRange() || data()->size() != _range_points)
        return QCPGraph::getValueRange(foundRange, inSignDomain, inKeyRange);
    foundRange = _range_found;
    return _range;
}

void LiveCurve::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const {
    if (painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 0)
        return;
    applyDefaultAntialiasingHint(painter);
    if (!mask_draws(painter)) {
        QCPGraph::drawLinePlot(painter, lines);
        return;
    }
    // The mask works in device pixels and spans the area the curve is clipped to (its axis
    // rect).
    const QPointF shift(painter->transform().dx(), painter->transform().dy());
    const QRectF clip = painter->hasClipping() ? painter->clipBoundingRect() : QRectF(clipRect());
    const QRect area = clip.translated(shift).toAlignedRect();
    LineCoverage mask(area, painter->pen().widthF());
    bool have_last = false;
    for (int i = 0; i < lines.size(); ++i) {
        if (!is_point(lines[i])) {
            have_last = false; // a gap in the data
            continue;
        }
        if (have_last)
            mask.add_segment(lines[i - 1] + shift, lines[i] + shift);
        else if (i + 1 >= lines.size() || !is_point(lines[i + 1]))
            mask.add_segment(lines[i] + shift, lines[i] + shift); // a point alone between gaps
        have_last = true;
    }
    QPoint topLeft;
    const QImage inked = mask.image(painter->pen().color(), &topLeft);
    if (inked.isNull())
        return;
    painter->save();
    painter->resetTransform();
    painter->drawImage(topLeft, inked);
    painter->restore();
}
