#include "ui/mainWindow.h"

#include "core/worker.h"

MainWindow::MainWindow(int samples, QWidget* parent) : QMainWindow(parent), _samples(samples) {
    ui.setupUi(this);
    _configure_plot();
}

MainWindow::~MainWindow() = default;

bool MainWindow::acquisition_running() const { return _worker && _worker->is_running(); }

void MainWindow::_configure_plot() {
    _plots = configurePlots(ui.plt, ui.pltB, ui.pltD);
    _plt0 = _plots.sweep;
    _plt1 = _plots.phaseAxis;
    _plt2 = _plots.frequency;
    _pltD = _plots.dissipation;
    _plt4 = _plots.temperature;
    _legend_f = _plots.legendF;
    _legend_D = _plots.legendD;
}
