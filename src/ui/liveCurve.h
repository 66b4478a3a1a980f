#pragma once

#include <qcustomplot.h>

// A curve of the live plots. Full histories hold many points per pixel column, which the
// library reduces to each column's lowest and highest value; the outline is still thousands of
// short segments per curve, and the general stroker takes several milliseconds a replot for
// them at the curves' 1.2-pixel width. On the screen this curve inks the same segments through
// a coverage mask in one image instead. Printing and export keep the library's own drawing.
//
// Its value range is taken once when the points are set, so that rescaling the axes every
// tick needs no pass over the whole history. Write its points through set_points and
// append_points.
class LiveCurve : public QCPGraph {
public:
    LiveCurve(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

    void set_points(const QVector<QCPGraphData>& points, bool sorted);
    // Points after the last one, in key order: a live tick adds its few without a pass over
    // the history.
    void append_points(const QVector<QCPGraphData>& points);
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;

private:
    int _range_points = -1; // the point count the range was taken at; -1: none
    bool _range_found = false;
    QCPRange _range;
};
