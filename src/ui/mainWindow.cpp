#include "ui/mainWindow.h"

#include "core/constants.h"

MainWindow::MainWindow(int samples, QWidget* parent) : QMainWindow(parent), _samples(samples) {
    setWindowTitle(QString::fromStdString("Velmora - version " + Constants::app_version));
    resize(1000, 700);
}
