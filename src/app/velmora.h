#pragma once

#include <memory>
#include <string>

#include "common/arguments.h"

class QApplication;
class ShutdownSignals;

// The program's entry: command line, log, Qt application, main window, event loop, end.
class VELMORA {
public:
    VELMORA(int argc, char* argv[]);
    ~VELMORA();

    // The whole life of the application; returns the process's exit status.
    int run();

private:
    Arguments _init_logger(int argc, char* argv[]);
    void _fail();
    int close();

    // Set when the process must end without running: the status to end with.
    std::optional<int> _early_exit;
    std::string _data_folder_failure; // why the remembered data folder was not entered
    Arguments _args;
    std::unique_ptr<QApplication> _app;
    std::unique_ptr<ShutdownSignals> _shutdown_signals;
};
