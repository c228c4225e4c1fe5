// The three programs end on SIGTERM and SIGINT as on their window's Close: each is started with
// a home of its own (offscreen, inside the test's network namespace), its settings file is
// removed while it runs, and after the signal it has ended normally, written its settings again
// and, for TamselCam, logged "Shutdown". An editor asking whether to save its list ends on a
// second signal. A hub whose status ledger another process keeps locked ends as well.
#include "tests/programs/ProgramHome.h"
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

namespace {

// True when the process's /proc status mask (SigCgt: caught, ShdPnd: sent and not yet handled)
// holds the signal.
bool statusMaskHas(qint64 pid, const char* mask, int signalNumber) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith(mask)) continue;
        bool ok = false;
        const quint64 bits = line.mid(qsizetype(qstrlen(mask))).trimmed().toULongLong(&ok, 16);
        return ok && (bits >> (signalNumber - 1)) & 1;
    }
    return false;
}

// True when the process catches the signal (its handler is installed).
bool catchesSignal(qint64 pid, int signalNumber) { return statusMaskHas(pid, "SigCgt:", signalNumber); }

struct Program {
    const char* name;
    const char* path;
    QStringList arguments;
    const char* settingsFile;  // under the settings store
    const char* writtenValue;  // a value the close writes
    const char* shutdownLine;  // on standard error, when the program logs there
};

TEST(ProgramTerminationTest, SignalsCloseAsTheWindowDoes) {
    const Program programs[] = {
        {"TamselCam",
         TAMSEL_CAM_PROGRAM,
         {"--simulate-camera"},
         "TamselDidavForiPadTamselCam/100.reg",
         "\"screenshotRefreshInterval\"",
         ": Shutdown\n"},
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

// Another process keeps the hub's unsaved-status ledger locked (a second hub stuck on a dead
// share): the hub starts all the same, and SIGTERM ends it, normally, while the lock is still held.
TEST(ProgramTerminationTest, TheHubEndsWhileAnotherProcessHoldsItsStatusLedger) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString store = home.filePath(".config/TamselSystems/TamselHub");
    ASSERT_TRUE(QDir().mkpath(store));
    const int held =
        ::open(QFile::encodeName(store + "/unsaved_status.json.lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    QProcess p;
    p.setProcessEnvironment(tamsel::test::programEnvironment(home));
    p.start(TAMSEL_HUB_PROGRAM, QStringList());
    ASSERT_TRUE(p.waitForStarted());
    const pid_t pid = pid_t(p.processId());
    // Its window up (the settings read) with the signal's handler in place.
    const bool up = tamsel::test::waitUntil(
        [&] { return QFileInfo::exists(store + "/100.reg") && catchesSignal(pid, SIGTERM); }, 60000);
    const bool ended = up && ::kill(pid, SIGTERM) == 0 && p.waitForFinished(60000);
    ::close(held);
    if (!ended) p.kill();
    p.waitForFinished();
    const QByteArray errors = p.readAllStandardError();
    ASSERT_TRUE(up) << errors.toStdString();
    ASSERT_TRUE(ended) << errors.toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << errors.toStdString();
}

// With an events list that is not saved, the first signal has the editor ask whether to save it
// (nobody answers here); a second one ends it without saving, within its close, saying so.
TEST(ProgramTerminationTest, ASecondSignalEndsTheEditorWhileItAsksToSave) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QProcessEnvironment env = tamsel::test::programEnvironment(home);
    const QString events = home.filePath("Documents/Tamsel Didav for iPad/events");
    // B listed before A: the editor sorts the list it reads, which leaves it unsaved.
    QByteArray list = "<?xml version=\"1.0\"?>\n<tamsel_didav version=\"1.0\"><events>";
    for (const char* title : {"B", "A"}) {
        ASSERT_TRUE(QDir().mkpath(events + "/" + title));
        list += QByteArray("<event id=\"x\"><title>") + title + "</title><event_info>" + title +
                "/event_info.xml</event_info></event>";
    }
    list += "</events></tamsel_didav>\n";
    ASSERT_TRUE(tamsel::test::writeFile(events + "/events.xml", list));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(TAMSEL_EDITOR_PROGRAM, QStringList());
    ASSERT_TRUE(p.waitForStarted());
    const QString settings = home.filePath(".config/TamselSystems/TamselEditor/100.reg");
    ASSERT_TRUE(tamsel::test::waitUntil([&] { return QFileInfo::exists(settings); }, 60000))
        << p.readAllStandardError().toStdString();
    ASSERT_TRUE(catchesSignal(p.processId(), SIGTERM));
    ASSERT_TRUE(QFile::remove(settings));
    const pid_t pid = pid_t(p.processId());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // Two signals the process has not taken yet count as one.
    ASSERT_TRUE(tamsel::test::waitUntil([&] { return !statusMaskHas(pid, "ShdPnd:", SIGTERM); }, 60000));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray errors = p.readAllStandardError();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << errors.toStdString();
    EXPECT_EQ(tamsel::test::readFile(events + "/events.xml"), list);
    EXPECT_TRUE(tamsel::test::readFile(settings).contains("\"SyncPort\"")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("TamselEditor: closed by signal; unsaved changes were discarded\n"))
        << errors.toStdString();
}

}  // namespace
