#include "ui/mainWindow.h"

#include "control/runController.h"
#include "ui/liveMarkers.h"

// Markers: the field and button in the menu bar's corner, and the lines on the live plots.

void MainWindow::mark() {
    if (!ui.pButton_Mark->isEnabled())
        return;
    if (_run->add_marker(ui.lineEdit_Marker->text().trimmed().toStdString()))
        ui.lineEdit_Marker->clear();
}

void MainWindow::_draw_markers(const RunSnapshot& run) {
    if (_markers->show(run.markers))
        _dirty_pltB = _dirty_pltD = true;
}
