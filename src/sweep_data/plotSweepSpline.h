#pragma once

#include <QMainWindow>

#include <array>

#include "sweep_data/sweepSpline.h"

class NavigationToolbar;
class QCustomPlot;
class QCPAxisRect;

// A figure window of the sweep tool: 3 x 2 panels, the calibrated overtones from the
// fundamental up and empty panels after them, with the figure toolbar. It frees itself when
// closed; any number can be open at once.
class SweepFigureWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit SweepFigureWindow(const sweep_spline::Figure& figure);

    QCustomPlot* canvas = nullptr;
    NavigationToolbar* toolbar = nullptr;
    std::array<QCPAxisRect*, 6> panels{}; // row by row; empty panels have their axes hidden
};

namespace plot_sweep_spline {

// Reads all files anew, prints the index lists and warnings, and opens a new figure
// window, which it returns. When it cannot go on it says why on the console and in a
// message box over `parent` and returns nullptr; nothing else is touched.
SweepFigureWindow* script(QWidget* parent = nullptr);

} // namespace plot_sweep_spline
