#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>

namespace tamsel::test {

namespace {
std::unique_ptr<QTemporaryDir>& homeDir() {
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
}  // namespace

void isolateUserFolders() {
    homeDir() = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/tamsel-test-XXXXXX");
    const QString home = homeDir()->path();
    QDir(home).mkpath("Documents");
    QDir(home).mkpath("Desktop");
    QDir(home).mkpath(".config");
    QDir(home).mkpath(".local/share");
    setenv("HOME", QFile::encodeName(home).constData(), 1);
    setenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", QFile::encodeName(home + "/.local/share").constData(), 1);
    setenv("XDG_DOCUMENTS_DIR", QFile::encodeName(home + "/Documents").constData(), 1);
    setenv("XDG_DESKTOP_DIR", QFile::encodeName(home + "/Desktop").constData(), 1);
    // Sockets and lock files of running programs (TamselCam's command relay, the editor's list of
    // open windows) too, so test programs running side by side never meet there.
    QDir(home).mkpath("run");
    QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", QFile::encodeName(home + "/run").constData(), 1);
    // Printing only ever reaches a private print server of the test (none unless one starts).
    setenv("CUPS_SERVER", QFile::encodeName(home + "/cups.sock").constData(), 1);
    QFile dirs(home + "/.config/user-dirs.dirs");
    if (dirs.open(QIODevice::WriteOnly))
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
}

namespace {
// Whether a socket of `type` can bind 0.0.0.0:port now (SO_REUSEADDR as servers set it, so a
// port whose last connection lingers in TIME_WAIT still counts as free).
bool bindable(int type, int port) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(quint16(port));
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// The lowest port the system hands out for port 0 and outgoing connections.
int lowestEphemeralPort() {
    const QList<QByteArray> range = readFile("/proc/sys/net/ipv4/ip_local_port_range").simplified().split(' ');
    const int low = range.isEmpty() ? 0 : range.first().toInt();
    return low > 0 ? low : 32768;
}
}  // namespace

int reservedPort() {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // Claims are lock files that the system lets go of when the claiming process ends, however
    // it ends; they live beside every user's temporary files, per user.
    const QString folder = QDir::tempPath() + QStringLiteral("/tamsel-test-ports-%1").arg(qint64(::getuid()));
    QDir().mkpath(folder);
    const int high = std::min(lowestEphemeralPort(), 32768);
    const int low = std::min(20000, high / 2);
    std::random_device seed;
    const int start = low + int(seed() % unsigned(high - low));
    for (int i = 0; i < high - low; ++i) {
        const int port = low + (start - low + i) % (high - low);
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/%1").arg(port));
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !bindable(SOCK_STREAM, port) || !bindable(SOCK_DGRAM, port)) {
            ::close(fd);
            continue;
        }
        return port;  // the claim (fd) is held until the program ends
    }
    ADD_FAILURE() << "no free port below " << high;
    return 0;
}

QString testHome() { return homeDir() ? homeDir()->path() : QDir::homePath(); }

QString sourceDir() {
    const QByteArray s = qgetenv("TAMSEL_SOURCE_DIR");
    return s.isEmpty() ? QString(TAMSEL_SOURCE_DIR_FALLBACK) : QString::fromLocal8Bit(s);
}

int bindLoopbackTcp(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

int threadCount() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

QList<ChildProcess> childProcesses() {
    QList<ChildProcess> children;
    const QByteArray self = QByteArray::number(::getpid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number) continue;
        // "pid (command) state ppid ...": the command may hold blanks and ")", so read after the last ")".
        const QByteArray stat = readFile(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0) continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 2 || fields[1] != self || fields[0].isEmpty()) continue;
        children.append({pid, fields[0][0], readFile(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"))});
    }
    return children;
}

QList<ChildProcess> childProcesses(const QByteArray& arguments) {
    QList<ChildProcess> matching;
    for (const ChildProcess& c : childProcesses())
        if (c.arguments.startsWith(arguments)) matching.append(c);
    return matching;
}

int killChildProcesses(const QByteArray& arguments) {
    int killed = 0;
    for (const ChildProcess& c : childProcesses(arguments))
        if (::kill(c.pid, SIGKILL) == 0) ++killed;
    return killed;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

bool writeHoleFile(const QString& path, qint64 size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.resize(size);
}

QString makeClip(const QString& name, const QStringList& args) {
    const QString path = testHome() + "/clips/" + name;
    if (QFile::exists(path)) return path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QStringList all = {"-y", "-loglevel", "error", "-nostdin"};
    all << args << path;
    QProcess ff;
    ff.start("ffmpeg", all);
    if (!ff.waitForFinished(60000) || ff.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << ff.readAllStandardError().toStdString();
        QFile::remove(path);
        return QString();
    }
    return path;
}

QString decodeQrWithZbar(const QString& pngPath) {
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), pngPath});
    if (!p.waitForFinished(20000)) return {};
    QByteArray out = p.readAllStandardOutput();
    if (out.endsWith('\n')) out.chop(1);
    return QString::fromUtf8(out);
}

}  // namespace tamsel::test
