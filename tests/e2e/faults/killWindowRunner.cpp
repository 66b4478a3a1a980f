// The real window, offscreen, in a process of its own that a test can kill: in the working
// folder it is started in (already calibrated), it ticks "Archive raw sweeps", starts a
// multiscan and runs until it is killed. "window: multiscan started" on stdout tells the test
// that the run has begun. Like the application, it is its own acquisition child.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QSettings>

#include <cstdio>

#include "acquisition/acquisitionChild.h"
#include "base/constants.h"
#include "common/fileManager.h"
#include "ui/mainWindow.h"

int main(int argc, char** argv) {
    if (const auto child = acquisition_child::run_if_requested(argc, argv))
        return *child;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No software check leaves the machine.
    for (const char* env : {"VELMORA_SITE_URL", "VELMORA_VERSION_URL", "VELMORA_INFO_URL"})
        qputenv(env, "http://127.0.0.1:9/");
    QApplication app(argc, argv);
    // The window's remembered choices stay in this folder, away from the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QDir::currentPath() + "/settings");
    for (const std::string& path : {Constants::csv_calibration_export_path,
                                    Constants::paths().sweep_data_path, Constants::csv_export_path})
        if (!FileManager::create_dir(path)) {
            std::fprintf(stderr, "window: cannot make %s\n", path.c_str());
            return 1;
        }
    MainWindow window;
    window.show();
    auto* archive = window.findChild<QCheckBox*>("checkBox_Archive");
    if (!archive) {
        std::fprintf(stderr, "window: no \"Archive raw sweeps\" box\n");
        return 1;
    }
    archive->setChecked(true);
    window.ui.cBox_Source->setCurrentIndex(int(SourceType::multiscan));
    window.ui.pButton_Start->click();
    if (!window.acquisition_running()) {
        std::fprintf(stderr, "window: the multiscan did not start\n");
        return 1;
    }
    std::printf("window: multiscan started\n");
    std::fflush(stdout);
    return app.exec();
}
