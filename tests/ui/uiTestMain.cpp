#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "acquisition/acquisitionChild.h"

// Widget tests need a full QApplication; the window never needs a screen. The window's
// Worker re-launches this very program as its acquisition child, so the child's work is
// run here first, before anything of the test program starts.
int main(int argc, char** argv) {
    if (const auto child = acquisition_child::run_if_requested(argc, argv))
        return *child;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every window runs the software check as it is built; in tests it meets a closed
    // loopback port unless a test serves a site of its own.
    for (const char* env : {"VELMORA_SITE_URL", "VELMORA_VERSION_URL", "VELMORA_INFO_URL"})
        if (qEnvironmentVariableIsEmpty(env))
            qputenv(env, "http://127.0.0.1:9/");
    QApplication app(argc, argv);
    // The window keeps choices between sessions: tests keep theirs away from the user's.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
