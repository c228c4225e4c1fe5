// A home of its own for a program the test starts: the documents folder, a private runtime
// folder, and the environment that points the program at them (offscreen unless the test
// gives it a display).
#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace tamsel::test {

inline QProcessEnvironment programEnvironment(const QTemporaryDir& home) {
    QDir().mkpath(home.filePath("Documents"));
    QDir().mkpath(home.filePath("run"));
    QFile::setPermissions(home.filePath("run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
    env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
    env.insert("XDG_DOCUMENTS_DIR", home.filePath("Documents"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

}  // namespace tamsel::test
