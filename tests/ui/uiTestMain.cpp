#include <gtest/gtest.h>

#include <QApplication>

#include "processors/acquisitionChild.h"

// Widget tests need a full QApplication; the window never needs a screen. The window's
// Worker re-launches this very program as its acquisition child, so the child's work is
// run here first, before anything of the test program starts.
int main(int argc, char** argv) {
    if (const auto child = AcquisitionChild::run_if_requested(argc, argv))
        return *child;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
