#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace tamsel::test {

// Points HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR and the documents folder into a fresh temporary
// folder, and CUPS_SERVER at a socket in it (called once, before the QApplication exists).
void isolateUserFolders();

// The temporary home of this test program.
QString testHome();

// A port for a program whose settings name its ports (where 0, "any free port", is no stored
// port): free for TCP and UDP on every address when asked for, below the range the system hands
// out for port 0 (so no other test's port-0 socket or outgoing connection takes it), and held
// for this test program alone until it ends, so that tests running side by side never get the
// same one. Tests whose peer the system may pick bind port 0 instead.
int reservedPort();

// The source tree (for checked-in test data).
QString sourceDir();

// A TCP socket bound to a free loopback port (*port), not yet listening; -1 when none.
int bindLoopbackTcp(int* port);

QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& data);  // creates parent folders

// More bytes than the buffers of one TCP connection can hold together under any setting of the
// system (it counts each buffer in an int): a file this large, sent to a peer that reads little
// or none of it, is still being sent when the test looks, however large the buffers may grow.
inline constexpr qint64 kMoreThanSocketBuffersHold = qint64(8) << 30;

// A file of `size` bytes that is one hole: it takes no room on disk and reads as zeros
// (creates parent folders).
bool writeHoleFile(const QString& path, qint64 size);

// The text of the QR code in a PNG file as zbarimg (a real decoder) reads it, without the line
// end zbarimg adds; empty when zbarimg finds no code, cannot run or does not finish.
QString decodeQrWithZbar(const QString& pngPath);

// A media file made by the ffmpeg command with args (inputs and options; the output path is
// added) into <test home>/clips/name, once per test program; empty (and a test failure) when
// ffmpeg fails.
QString makeClip(const QString& name, const QStringList& args);

// The threads of this process now (the entries of /proc/self/task).
int threadCount();

// A process whose parent is this process: its pid, its state letter (R, S, Z for a child that
// has ended and is not collected yet, ...) and its arguments, each ended by a NUL.
struct ChildProcess {
    int pid = 0;
    char state = 0;
    QByteArray arguments;
};
QList<ChildProcess> childProcesses();
// The children whose arguments start with `arguments`.
QList<ChildProcess> childProcesses(const QByteArray& arguments);
// Kills (SIGKILL) the children whose arguments start with `arguments`; returns how many.
int killChildProcesses(const QByteArray& arguments);

// Runs the current event loop until pred() is true or timeoutMs passes; returns pred().
template <typename Pred>
bool waitUntil(Pred pred, int timeoutMs = 5000);

}  // namespace tamsel::test

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

template <typename Pred>
bool tamsel::test::waitUntil(Pred pred, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs) return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
