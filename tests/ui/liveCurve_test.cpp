/*
 * Checks the live drawing classes against Qt's and QCustomPlot's own output by comparing pixels
 * rather than calls. The first test draws each polyline twice, once with QPainter and once through
 * LineCoverage, and compares alpha pixel by pixel and in total. The second feeds one history to a
 * QCPGraph and a LiveCurve on equally set up plots, then compares axis ranges, rendered ink and
 * the value range after appending and clearing.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "ui/lineCoverage.h"
#include "ui/liveCurve.h"

namespace {

// The alpha of every pixel of a small transparent image after `draw`.
std::vector<int> alphas(const QImage& image) {
    std::vector<int> out;
    // Row by row, so pixel (x, y) lands at index y * width + x and equal indices name the same
    // pixel in two images of one size.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.push_back(qAlpha(image.pixel(x, y)));
    return out;
}

// A polyline stroked segment by segment, as the plots draw full histories.
QImage stroked(const QSize& size, const std::vector<QPointF>& line, double width) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without the fill, stray alpha would count as ink.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::black);
    pen.setWidthF(width);
    painter.setPen(pen);
    // Each segment is composited on its own, so alpha builds up where two overlap at a joint,
    // which a single drawPolyline call would not do.
    for (std::size_t i = 1; i < line.size(); ++i)
        painter.drawLine(line[i - 1], line[i]);
    // One point gives the loop no segment; a line of zero length still leaves a dot through the
    // pen's square cap.
    if (line.size() == 1)
        painter.drawLine(line[0], line[0]);
    return image;
}

// The counterpart of stroked() with the same canvas and the same handling of a single point, so
// that differences come from the mask alone.
QImage masked(const QSize& size, const std::vector<QPointF>& line, double width) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    LineCoverage mask(QRect(QPoint(0, 0), size), width);
    for (std::size_t i = 1; i < line.size(); ++i)
        mask.add_segment(line[i - 1], line[i]);
    if (line.size() == 1)
        mask.add_segment(line[0], line[0]);
    QPoint at;
    // The inked image comes with its own position in `at` and need not cover the canvas; a null
    // one leaves the canvas transparent.
    const QImage inked = mask.image(Qt::black, &at);
    QPainter painter(&image);
    if (!inked.isNull())
        painter.drawImage(at, inked);
    return image;
}

TEST(LineCoverage, InksWhatTheStrokerInks) {
    const QSize size(40, 40);
    const struct {
        std::vector<QPointF> line;
        const char* what;
    } cases[] = {
        {{{10.5, 5.5}, {10.5, 30.5}}, "vertical on pixel centres"},
        {{{10.2, 5.3}, {13.7, 30.9}}, "steep at fractions"},
        {{{3.1, 20.4}, {35.8, 22.6}}, "flat"},
        {{{5.0, 5.0}, {30.0, 30.0}}, "diagonal"},
        {{{8.3, 34.1}, {30.6, 9.2}}, "rising diagonal"},
        {{{20.4, 20.4}}, "a point"},
        {{{-10.0, 15.0}, {20.0, 50.0}}, "leaving the area"},
        {{{5.25, 30.2}, {5.75, 8.1}, {6.25, 25.3}, {6.75, 12.0}, {7.25, 28.9}, {7.75, 6.4}},
         "a noisy band, two extremes per pixel column"},
        {{{3.0, 3.0}, {20.0, 6.0}, {22.0, 30.0}, {36.0, 31.0}}, "corners"},
        {{{20.3, -4e12}, {21.7, 5e11}}, "from far outside, as a zoomed plot hands over"},
        {{{-3e12, 10.5}, {4e12, 10.5}}, "across, both ends far outside"},
    };
    for (const auto& c : cases) {
        // Thinner pens take the stroker's own fast path, not the mask.
        for (double width : {1.2, 2.0}) {
            const std::vector<int> qt = alphas(stroked(size, c.line, width));
            const std::vector<int> ours = alphas(masked(size, c.line, width));
            // Totals may differ by 8 % plus one opaque pixel: for 10000 of Qt ink that is 800 +
            // 255 = 1055 either way. The constant keeps the single point from being judged on a
            // few units of alpha.
            long ink_qt = 0, ink_ours = 0;
            int worst = 0;
            for (std::size_t i = 0; i < qt.size(); ++i) {
                ink_qt += qt[i];
                ink_ours += ours[i];
                worst = std::max(worst, std::abs(qt[i] - ours[i]));
            }
            // The same area of ink, in the same places up to the shading of an edge pixel.
            EXPECT_NEAR(double(ink_ours), double(ink_qt), 0.08 * double(ink_qt) + 255)
                << c.what << " width " << width;
            EXPECT_LE(worst, 110) << c.what << " width " << width;
        }
    }
}

TEST(LiveCurve, DrawsAndRangesAsThePlainCurve) {
    // The same noisy history on a plain curve and on a live curve.
    QCustomPlot plain, live;
    for (QCustomPlot* area : {&plain, &live}) {
        area->resize(400, 200);
        area->setAntialiasedElements(QCP::aeAll);
    }
    QCPGraph* reference = plain.addGraph();
    // The curve is handed only its axes, yet rescaleAxes() and replot() on `live` must reach it.
    auto* curve = new LiveCurve(live.xAxis, live.yAxis);
    QPen pen(Qt::blue);
    pen.setWidthF(1.2);
    reference->setPen(pen);
    curve->setPen(pen);
    QVector<QCPGraphData> points;
    // About a dozen points fall on each pixel column, and the NaN at 2500 puts a gap in the line
    // that both curves must skip when ranging.
    for (int i = 0; i < 5000; ++i)
        points.append(QCPGraphData(i, std::sin(i * 0.01) + 0.3 * std::sin(i * 1.7) +
                                          (i == 2500 ? NAN : 0.0)));
    // `true` promises keys already in ascending order, which the loop above guarantees.
    reference->data()->set(points, true);
    curve->set_points(points, true);
    for (QCustomPlot* area : {&plain, &live}) {
        area->rescaleAxes();
        area->replot();
    }
    EXPECT_EQ(live.yAxis->range(), plain.yAxis->range());
    const QImage a = plain.toPixmap().toImage(), b = live.toPixmap().toImage();
    // Fatal on mismatch, because the loop reads both images at the coordinates of `a`.
    ASSERT_EQ(a.size(), b.size());
    long ink_a = 0, ink_b = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            ink_a += 255 - qRed(a.pixel(x, y)); // blue on white: red falls where inked
            ink_b += 255 - qRed(b.pixel(x, y));
        }
    EXPECT_GT(ink_b, 0);
    EXPECT_NEAR(double(ink_b), double(ink_a), 0.05 * double(ink_a));

    // Points appended widen the range as the plain curve's pass finds it.
    const QVector<QCPGraphData> more{{5000, 7.5}, {5001, NAN}, {5002, -3}};
    // Keys 5000 to 5002 follow the last key, 4999, so the data stays sorted. The earlier values
    // lie within ±1.3, so the range must become -3 to 7.5 despite the NaN between.
    reference->data()->add(more, true);
    curve->append_points(more);
    bool found_plain = false, found_live = false;
    EXPECT_EQ(curve->getValueRange(found_live), reference->getValueRange(found_plain));
    EXPECT_TRUE(found_live);
    EXPECT_EQ(curve->dataCount(), reference->dataCount());

    // Points changed behind its back are ranged afresh.
    curve->data()->clear();
    // Starts true so that only getValueRange() can make it false.
    bool found = true;
    curve->getValueRange(found);
    EXPECT_FALSE(found);
}

} // namespace
