// Test entry point of the programs that test core libraries alone: a QGuiApplication exists for
// every test (offscreen under ctest; fonts, images and painting need it, no widget does), and
// each test program gets its own settings and documents folders in a temporary home. The test
// programs of the UI libraries start from TestMain.cpp instead.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QGuiApplication>

int main(int argc, char** argv) {
    tamsel::test::isolateUserFolders();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
