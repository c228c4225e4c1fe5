// A stand-in for the desktop's launcher in tests: a script named xdg-open in a folder of its
// own, first on PATH while the object lives (no hook installed, so tamsel::openUrl really starts
// it). It writes the address it was given beside itself and ends with the exit status given;
// xdg-open ends with 3 when it finds no program (no browser) for the address.
//
//   FakeUrlLauncher launcher(3);
//   dialog.helpButton->click();
//   ASSERT_TRUE(launcher.waitUntilHandled());    // its end has come back to the window
//   EXPECT_EQ(launcher.opened(), url);
#pragma once

#include "common/UrlLauncher.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace tamsel::test {

class FakeUrlLauncher {
public:
    explicit FakeUrlLauncher(int exitStatus) : path_(qgetenv("PATH")), hook_(setUrlOpenHook({})) {
        QFile script(dir_.filePath(QStringLiteral("xdg-open")));
        if (script.open(QIODevice::WriteOnly)) {
            const QByteArray out = QFile::encodeName(dir_.filePath(QStringLiteral("opened")));
            script.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + out + "'\nexit " + QByteArray::number(exitStatus) +
                         "\n");
            script.close();
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(dir_.path()) + ':' + path_);
    }
    ~FakeUrlLauncher() {
        qputenv("PATH", path_);
        setUrlOpenHook(std::move(hook_));
    }
    FakeUrlLauncher(const FakeUrlLauncher&) = delete;
    FakeUrlLauncher& operator=(const FakeUrlLauncher&) = delete;

    // Waits (processing events) until every launcher started has ended and its end has been
    // handled on this thread; false after a minute.
    bool waitUntilHandled() const {
        return waitUntil([] { return urlLaunchesUnderWay() == 0; }, 60000);
    }
    // The address the launcher was given; empty when it did not run.
    QString opened() const {
        QFile f(dir_.filePath(QStringLiteral("opened")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QTemporaryDir dir_;
    QByteArray path_;
    UrlOpenHook hook_;
};

}  // namespace tamsel::test
