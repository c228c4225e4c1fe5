// Shared pieces of TamselCam's window and dialog tests: those of the camera link's tests
// (tests/camlink/LinkTestSupport.h), and pictures of the windows.
#pragma once

#include "tests/camlink/LinkTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

namespace tamsel::cam::test {

// Renders a window to a PNG for a look: into $TAMSEL_PICTURES when set, else the test home.
inline QString testHomeFolder() { return tamsel::test::testHome(); }
inline void savePicture(QWidget* w, const QString& name) {
    w->show();
    QApplication::processEvents();
    const QString folder = qEnvironmentVariable("TAMSEL_PICTURES", testHomeFolder());
    QDir().mkpath(folder);
    w->grab().save(QDir(folder).filePath(name + ".png"));
}

}  // namespace tamsel::cam::test
