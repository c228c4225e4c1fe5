// Test entry point of the programs that test windows and dialogs: a QApplication exists for
// every test (offscreen under ctest), and each test program gets its own settings and documents
// folders in a temporary home. The test programs of core libraries start from CoreTestMain.cpp.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
    tamsel::test::isolateUserFolders();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
