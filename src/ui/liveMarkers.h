#pragma once

#include <vector>

#include "control/runMarker.h"

class QCPAbstractItem;
class QCPAxisRect;

// A run's markers on live plots against time: a labelled vertical line at each marker's
// stamp, drawn anew only when the markers change (a new run, a new marker).
class LiveMarkers {
public:
    explicit LiveMarkers(std::vector<QCPAxisRect*> plots) : _plots(std::move(plots)) {}

    // True when the lines changed; the caller replots.
    bool show(const std::vector<RunMarker>& markers);

private:
    std::vector<QCPAxisRect*> _plots;
    std::vector<std::vector<QCPAbstractItem*>> _items;
    std::vector<RunMarker> _shown;
};
