#include <gtest/gtest.h>

#include <QCoreApplication>

// Tests that start processes or use sockets need a Qt application object.
int main(int argc, char** argv) {
    // Windows of the program under test never need a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
