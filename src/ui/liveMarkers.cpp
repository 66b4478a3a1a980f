/*
 * Compares the markers with those last shown and, only on a difference, redraws them on each plot,
 * trading its old items for new ones.
 */
#include "ui/liveMarkers.h"

#include <qcustomplot.h>

#include "data_view/plotMarkers.h"

bool LiveMarkers::show(const std::vector<RunMarker>& markers) {
    const auto same = [](const RunMarker& a, const RunMarker& b) {
        return a.stamp == b.stamp && a.label == b.label;
    };
    // Sizes go first: std::equal reads _shown for the whole length of markers.
    if (markers.size() == _shown.size() &&
        std::equal(markers.begin(), markers.end(), _shown.begin(), same))
        return false;
    _shown = markers;
    std::vector<plot_markers::Marker> drawn;
    for (const RunMarker& m : markers)
        drawn.push_back({m.stamp, QString::fromStdString(m.label)});
    // Empty until the first change; later calls keep the items.
    _items.resize(_plots.size());
    for (std::size_t i = 0; i < _plots.size(); ++i)
        _items[i] = plot_markers::redraw(_plots[i], std::move(_items[i]), drawn);
    return true;
}
