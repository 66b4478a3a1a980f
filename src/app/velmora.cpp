#include "app/velmora.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>

#include <filesystem>
#include <iostream>

#include "acquisition/acquisitionChild.h"
#include "base/constants.h"
#include "common/architecture.h"
#include "common/dataFiles.h"
#include "common/fileManager.h"
#include "common/logger.h"
#include "common/shutdownSignals.h"
#include "ui/dataFolderChoice.h"
#include "ui/mainWindow.h"

#ifdef Q_OS_WIN
#include <shobjidl.h>
#include <windows.h>
#endif

VELMORA::VELMORA(int argc, char* argv[]) {
    _early_exit = acquisition_child::run_if_requested(argc, argv);
    if (_early_exit)
        return;
    // Before the log opens: its file, too, belongs in the data folder.
    if (const Status entered = DataFolderChoice::enter_remembered(); !entered)
        _data_folder_failure = entered.error();
    _args = _init_logger(argc, argv);
    if (_early_exit)
        return;
    // QApplication keeps a reference to argc for its whole life.
    static int qt_argc;
    qt_argc = argc;
    _app = std::make_unique<QApplication>(qt_argc, argv);
    // From here on Ctrl-C and SIGTERM wait in a socket until the event loop runs.
    _shutdown_signals = std::make_unique<ShutdownSignals>();
#ifdef Q_OS_WIN
    SetConsoleTitleW(L"Real-Time Velmora GUI - command line");
    SetCurrentProcessExplicitAppUserModelID(L"velmora.arbitrary.string");
#endif
}

VELMORA::~VELMORA() = default;

Arguments VELMORA::_init_logger(int argc, char* argv[]) {
    Arguments args;
    _early_exit = args.create(std::vector<std::string>(argv, argv + argc));
    if (!_early_exit)
        args.set_user_log_level();
    return args;
}

void VELMORA::_fail() {
    const std::string text = "Error: Qt version " + std::to_string(MinimalRuntime::major) + "." +
                             std::to_string(MinimalRuntime::minor) + " or newer is required";
    console(text);
    Logger::e("", text);
}

int VELMORA::run() {
    if (_early_exit)
        return *_early_exit;

    if (!Architecture::is_runtime_version(MinimalRuntime::major, MinimalRuntime::minor)) {
        _fail();
        return close();
    }

    console("Path: " + Architecture::get_path());
    std::cout << std::endl;
    console("Application started");
    Logger::i("", "Application started");

    if (!_data_folder_failure.empty()) {
        console("Warning: " + _data_folder_failure + "; the data folder is " +
                std::filesystem::current_path().string());
        Logger::w("", _data_folder_failure);
    }
    // The instrument's folders exist before anything reads or writes them.
    for (const std::string& folder :
         {Constants::csv_calibration_export_path, Constants::paths().sweep_data_path}) {
        if (!FileManager::create_dir(folder)) {
            console("Warning: cannot create the folder " + folder);
            Logger::e("", "Cannot create the folder " + folder);
        }
    }

    auto window = std::make_unique<MainWindow>(_args.get_user_samples());
    const QString icon =
        QString::fromStdString(data_files::locate("icon" + Constants::slash + "favicon.ico"));
    if (FileManager::file_exists(icon.toStdString()))
        _app->setWindowIcon(QIcon(icon));

    // Ctrl-C or SIGTERM: leave any message box, then close the window as its close button
    // does. A signal may come while the window is still being built or while the start-up
    // checks wait in a box of their own; then there is no event loop to run afterwards.
    MainWindow* main_window = window.get();
    QObject::connect(_shutdown_signals.get(), &ShutdownSignals::requested, main_window,
                     [main_window] {
                         for (int i = 0; i < 16 && QApplication::activeModalWidget(); ++i) {
                             QWidget* modal = QApplication::activeModalWidget();
                             if (auto* dialog = qobject_cast<QDialog*>(modal))
                                 dialog->reject();
                             else
                                 modal->hide();
                         }
                         main_window->close();
                     });
    if (!_shutdown_signals->was_requested()) {
        window->show();
        window->get_firmware_version(true);
    }
    if (!_shutdown_signals->was_requested())
        QApplication::exec();

    console("Finishing Application...");
    console("Application closed");
    Logger::i("", "Finishing Application...\n");
    Logger::i("", "Application closed\n");
    // Should the loop have ended with a run still going, the close stops it in timed steps
    // that need the loop a little longer.
    window->close();
    while (window->isVisible() || window->steps_running())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window.reset();
    return close();
}

int VELMORA::close() {
    if (_app)
        _app->quit();
    Logger::close();
    return 0;
}
