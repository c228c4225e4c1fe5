// The three programs end on SIGTERM and SIGINT as on their window's Close: each is started with
// a home of its own (offscreen, inside the test's network namespace), its settings file is
// removed while it runs, and after the signal it has ended normally, written its settings again
// and, for TamselCam, logged "Shutdown".
#include "tests/programs/ProgramHome.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// True when the process catches the signal (its handler is installed).
bool catchesSignal(qint64 pid, int signalNumber) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:")) continue;
        bool ok = false;
        const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        return ok && (mask >> (signalNumber - 1)) & 1;
    }
    return false;
}

struct Program {
    const char* name;
    const char* path;
    QStringList arguments;
    const char* settingsFile;   // under the settings store
    const char* writtenValue;   // a value the close writes
    const char* shutdownLine;   // on standard error, when the program logs there
};

TEST(ProgramTerminationTest, SignalsCloseAsTheWindowDoes) {
    const Program programs[] = {
        {"TamselCam", TAMSEL_CAM_PROGRAM, {"--simulate-camera"}, "TamselDidavForiPadTamselCam/100.reg",
         "\"screenshotRefreshInterval\"", ": Shutdown\n"},
        {"TamselHub", TAMSEL_HUB_PROGRAM, {}, "TamselHub/100.reg", "\"Col0Width\"", nullptr},
        {"TamselEditor", TAMSEL_EDITOR_PROGRAM, {}, "TamselEditor/100.reg", "\"SyncPort\"", nullptr},
    };
    for (const Program& program : programs) {
        for (const int signalNumber : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string(program.name) + (signalNumber == SIGTERM ? " SIGTERM" : " SIGINT"));
            QTemporaryDir home;
            ASSERT_TRUE(home.isValid());
            const QString config = home.filePath(".config");
            QProcess p;
            p.setProcessEnvironment(tamsel::test::programEnvironment(home));
            p.start(program.path, program.arguments);
            ASSERT_TRUE(p.waitForStarted());
            const QString settings = config + "/TamselSystems/" + program.settingsFile;
            // Running with its settings read; the handlers come before that.
            ASSERT_TRUE(tamsel::test::waitUntil([&] { return QFileInfo::exists(settings); }, 60000))
                << p.readAllStandardError().toStdString();
            EXPECT_TRUE(catchesSignal(p.processId(), signalNumber));
            // What the close writes is written then, not earlier.
            ASSERT_TRUE(QFile::remove(settings));
            ASSERT_EQ(::kill(pid_t(p.processId()), signalNumber), 0);
            ASSERT_TRUE(p.waitForFinished(60000));
            const QByteArray errors = p.readAllStandardError();
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << errors.toStdString();
            EXPECT_EQ(p.exitCode(), 0) << errors.toStdString();
            EXPECT_TRUE(tamsel::test::readFile(settings).contains(program.writtenValue));
            if (program.shutdownLine) {
                EXPECT_TRUE(errors.contains(program.shutdownLine)) << errors.toStdString();
            }
        }
    }
}

}  // namespace
