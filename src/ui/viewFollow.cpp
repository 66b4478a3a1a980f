/*
 * Tells range changes the user makes from those the program makes, and keeps the set of axis rects
 * that are held still. Mouse signals raise flags; a range change seen while one is up and no Quiet
 * lives puts the rect and its partner into the set. A double-click takes them out again and refits
 * their visible axes.
 */
#include "ui/viewFollow.h"

#include <QTimer>

void ViewFollow::watch(QCustomPlot* area) {
    for (QCPAxisRect* rect : area->axisRects()) {
        for (QCPAxis* axis : rect->axes())
            connect(axis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this, rect] {
                if ((_pressed || _wheel) && _quiet == 0)
                    hold(rect);
            });
    }
    // A range that changes between press and release, or during a wheel event, was moved by
    // the user; the plot's own drag and zoom run right after these signals.
    connect(area, &QCustomPlot::mousePress, this, [this] { _pressed = true; });
    connect(area, &QCustomPlot::mouseRelease, this, [this] { _pressed = false; });
    connect(area, &QCustomPlot::mouseWheel, this, [this] {
        _wheel = true;
        // The zero timer fires once control is back in the event loop, so the flag outlasts the
        // zoom made in this wheel event.
        QTimer::singleShot(0, this, [this] { _wheel = false; });
    });
    connect(area, &QCustomPlot::mouseDoubleClick, this, [this, area](QMouseEvent* event) {
        if (QCPAxisRect* rect = area->axisRectAt(event->pos())) {
            follow(rect);
            return;
        }
        for (QCPAxisRect* rect : area->axisRects())
            follow(rect);
    });
}

void ViewFollow::group(QCPAxisRect* a, QCPAxisRect* b) {
    _groups.emplace_back(a, b);
}

QCPAxisRect* ViewFollow::partner(const QCPAxisRect* rect) const {
    for (const auto& [a, b] : _groups) {
        if (a == rect)
            return b;
        if (b == rect)
            return a;
    }
    return nullptr;
}

void ViewFollow::hold(QCPAxisRect* rect) {
    _held.insert(rect);
    if (QCPAxisRect* other = partner(rect))
        _held.insert(other);
}

void ViewFollow::follow(QCPAxisRect* rect) {
    // Rescaling changes ranges as well; without this, a flag still up would hold the rect again.
    const Quiet quiet(*this);
    for (QCPAxisRect* r : {rect, partner(rect)}) {
        if (!r)
            continue;
        _held.remove(r);
        for (QCPAxis* axis : r->axes())
            if (axis->visible())
                axis->rescale(true);
        r->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
    }
}

// Rescales nothing itself, unlike follow.
void ViewFollow::follow_all() {
    _held.clear();
}
