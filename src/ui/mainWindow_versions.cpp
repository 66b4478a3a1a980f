#include "ui/mainWindow.h"

// The firmware and software version checks.

void MainWindow::get_firmware_version(bool) {}
void MainWindow::get_web_info(bool) {}
bool MainWindow::internet_on() { return false; }
void MainWindow::_run_firmware_updater() {}
