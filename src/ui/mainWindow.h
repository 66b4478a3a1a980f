#pragma once

#include <QMainWindow>

// The main window of the application.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `samples` is the -s value of the command line, which no acquisition source uses.
    explicit MainWindow(int samples = 0, QWidget* parent = nullptr);

private:
    int _samples;
};
