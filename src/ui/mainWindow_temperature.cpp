#include "ui/mainWindow.h"

// The temperature and PID panel.

void MainWindow::Temperature_Control_ON() {}
void MainWindow::Temperature_Control_OFF() {}
void MainWindow::temperatureSet() {}
void MainWindow::PID_Set() {}
void MainWindow::_PID_setting_changed(int) {}
void MainWindow::_datalog_sampling_time_changed(int) {}
void MainWindow::_TEC_Reset_button() {}
void MainWindow::_set_PID_T_default() {}
int MainWindow::_get_sampling_time() const { return -1; }
void MainWindow::_update_TEC_status(std::optional<double>) {}
void MainWindow::_Temperature_PID_Setting_isEnabled(bool) {}
double MainWindow::_get_temperature() { return 0; }
void MainWindow::_get_PID() {}
