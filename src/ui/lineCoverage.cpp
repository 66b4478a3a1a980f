#include "ui/lineCoverage.h"

#include <algorithm>
#include <cmath>

namespace {

// The length of [a, b] inside [c, c + 1].
double overlap(double a, double b, double c) {
    return std::max(0.0, std::min(b, c + 1) - std::max(a, c));
}

// Over what earlier segments inked, as the stroker's segments blend one over the other: a
// noisy band's overlapping edges add up to solid colour.
inline void blend(std::uint8_t* cell, double share) {
    const int value = int(share * 255 + 0.5);
    const int old = *cell;
    *cell = std::uint8_t(old + value - (old * value + 127) / 255);
}

// The pixel of a coordinate, for coordinates first kept within a few pixels of the mask (a
// zoomed plot hands over points far outside it, beyond what an int holds).
int floor_int(double v) {
    const int i = int(v);
    return v < i ? i - 1 : i;
}

double near_mask(double v, int extent) {
    return std::clamp(v, -2.0, double(extent) + 2.0);
}

} // namespace

LineCoverage::LineCoverage(const QRect& area, double width)
    : _area(area), _half(std::max(width, 1.0) / 2),
      _coverage(std::size_t(std::max(0, area.width()) * std::max(0, area.height())), 0),
      _left(area.width()), _top(area.height()), _right(-1), _bottom(-1) {}

template <class Centre>
void LineCoverage::sweep(bool steep, double from, double to, double half_across, Centre centre_at) {
    const int width = _area.width(), height = _area.height();
    const int extent_major = steep ? height : width, extent_minor = steep ? width : height;
    const std::size_t stride_major = steep ? std::size_t(width) : 1;
    const std::size_t stride_minor = steep ? 1 : std::size_t(width);
    const int first = std::max(0, floor_int(near_mask(from, extent_major)));
    const int last = std::min(extent_major - 1, floor_int(near_mask(to, extent_major)));
    int minor_low = extent_minor, minor_high = -1;
    std::uint8_t* const base = _coverage.data();
    for (int major = first; major <= last; ++major) {
        // The share of this row (column) the segment spans along its length: whole but at
        // the ends.
        const double along = major > first && major < last ? 1.0 : overlap(from, to, major);
        if (along <= 0)
            continue;
        const double centre = centre_at(std::clamp(major + 0.5, from, to));
        const double low = near_mask(centre - half_across, extent_minor);
        const double high = near_mask(centre + half_across, extent_minor);
        const int low_pixel = floor_int(low), high_pixel = floor_int(high);
        const int begin = std::max(low_pixel, 0), end = std::min(high_pixel, extent_minor - 1);
        std::uint8_t* cells = base + std::size_t(major) * stride_major;
        if (along == 1.0 && low_pixel >= 0 && high_pixel < extent_minor &&
            high_pixel - low_pixel == 1) {
            // The common case of a curve's steep segments: a whole row, two pixels.
            blend(cells + std::size_t(low_pixel) * stride_minor, low_pixel + 1 - low);
            blend(cells + std::size_t(high_pixel) * stride_minor, high - high_pixel);
        } else {
            for (int minor = begin; minor <= end; ++minor) {
                const double across = low_pixel == high_pixel ? high - low
                                      : minor == low_pixel    ? minor + 1 - low
                                      : minor == high_pixel   ? high - minor
                                                              : 1.0;
                blend(cells + std::size_t(minor) * stride_minor, std::min(along * across, 1.0));
            }
        }
        minor_low = std::min(minor_low, begin);
        minor_high = std::max(minor_high, end);
    }
    if (minor_high < minor_low)
        return;
    // The covered bounds, for the image.
    const int x0 = steep ? minor_low : first, x1 = steep ? minor_high : last;
    const int y0 = steep ? first : minor_low, y1 = steep ? last : minor_high;
    _left = std::min(_left, x0);
    _right = std::max(_right, x1);
    _top = std::min(_top, y0);
    _bottom = std::max(_bottom, y1);
}

void LineCoverage::add_segment(QPointF a, QPointF b) {
    a -= _area.topLeft();
    b -= _area.topLeft();
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double length = std::sqrt(dx * dx + dy * dy); // pixel distances: no overflow
    const bool steep = std::abs(dy) >= std::abs(dx);
    // Along the major axis: the ends, moved out by the square caps' projection.
    const double a_major = steep ? a.y() : a.x(), b_major = steep ? b.y() : b.x();
    const double a_minor = steep ? a.x() : a.y();
    const double d_major = steep ? dy : dx, d_minor = steep ? dx : dy;
    if (length < 1e-9) {
        const double x = a.x();
        sweep(true, a.y() - _half, a.y() + _half, _half, [x](double) { return x; });
        return;
    }
    const double cap = _half * std::abs(d_major) / length;
    const double low = std::min(a_major, b_major) - cap, high = std::max(a_major, b_major) + cap;
    const double slope = d_minor / d_major;
    // Across the line, a width w spans w / cos(angle) of a row.
    const double half_across = _half * length / std::abs(d_major);
    const double lo_end = std::min(a_major, b_major), hi_end = std::max(a_major, b_major);
    // Captured by value: the mask's byte stores could otherwise alias them.
    sweep(steep, low, high, half_across, [=](double major) {
        return a_minor + (std::clamp(major, lo_end, hi_end) - a_major) * slope;
    });
}

int LineCoverage::at(int x, int y) const {
    x -= _area.left();
    y -= _area.top();
    if (x < 0 || y < 0 || x >= _area.width() || y >= _area.height())
        return 0;
    return _coverage[std::size_t(y) * std::size_t(_area.width()) + std::size_t(x)];
}

QImage LineCoverage::image(const QColor& colour, QPoint* topLeft) const {
    if (_right < _left || _bottom < _top)
        return {};
    const int width = _right - _left + 1, height = _bottom - _top + 1;
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    QRgb shades[256];
    for (int c = 0; c < 256; ++c)
        shades[c] = qPremultiply(
            qRgba(colour.red(), colour.green(), colour.blue(), (colour.alpha() * c + 127) / 255));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row =
            &_coverage[std::size_t(_top + y) * std::size_t(_area.width()) + std::size_t(_left)];
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = shades[row[x]];
    }
    *topLeft = _area.topLeft() + QPoint(_left, _top);
    return out;
}
