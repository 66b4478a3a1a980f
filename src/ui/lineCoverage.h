#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>

#include <cstdint>
#include <vector>

// Antialiased lines of a given width as a coverage mask: each segment covers its share of every
// pixel's area, over what the segments before it covered, as segments stroked one after the
// other blend. The live curves draw through it: thousands of short 1.2-pixel segments per curve
// cost the general stroker several milliseconds a replot, this a fraction of one.
class LineCoverage {
public:
    // A mask over `area` (pixel coordinates of the target), with lines `width` pixels wide.
    LineCoverage(const QRect& area, double width);

    // A segment with square caps (a point: a square of the width).
    void add_segment(QPointF a, QPointF b);

    // The covered part of the mask in `colour` (its alpha scaled by the coverage), and where it
    // goes; an empty image when nothing was covered.
    QImage image(const QColor& colour, QPoint* topLeft) const;

    // The coverage of a pixel of the target, 0 to 255.
    int at(int x, int y) const;

private:
    // Rows (or columns when `steep` is false) from `from` to `to` along the major axis, the
    // line's centre at `centre_at(major)` across it, half-width `half_across`.
    template <class Centre>
    void sweep(bool steep, double from, double to, double half_across, Centre centre_at);

    QRect _area;
    double _half;
    std::vector<std::uint8_t> _coverage;
    int _left, _top, _right, _bottom; // the covered bounds, in mask coordinates
};
