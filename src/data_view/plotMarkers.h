#pragma once

#include <QString>

#include <vector>

class QCPAbstractItem;
class QCPAxisRect;

// Events of a run drawn on a plot: a dashed vertical line at each marker's x with its label
// at the top of the plot (every other one a line lower), as the viewer and the live plots both show
// them.
namespace plot_markers {

struct Marker {
    double x = 0;
    QString label;
};

// Removes the items a previous call made and draws the markers on `rect` (its bottom and
// left axes); returns the new items. The caller replots.
std::vector<QCPAbstractItem*> redraw(QCPAxisRect* rect, std::vector<QCPAbstractItem*> previous,
                                     const std::vector<Marker>& markers);

} // namespace plot_markers
