/*
 * Gathers small shared helpers: running a shell command with optional waiting and output capture,
 * creating folder chains, cleaning paths sent by a peer, ASCII case-insensitive comparison and
 * sorting, file-name and phone-number checks, number parsing and formatting, and reading version
 * marks. RunCommand takes the most steps. arrangeCommandLine rewrites the line, posix_spawn starts
 * /bin/sh with it, and the child is then either handed to the shared reaper or watched through its
 * output pipe and waitpid until it ends. GetFileVersion and GetOwnFileVersion share parseVersion,
 * which packs four dotted numbers into one 64-bit value.
 */
#include "common/Helpers.h"

#include "common/ChildReaper.h"
#include "platform/Codepage.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

// The process environment, passed unchanged to the spawned shell.
extern char** environ;

// The version mark GetFileVersion finds in a program file (common/FileVersionMark.cpp).
extern "C" const char tamsel_file_version_mark[];

namespace tamsel {

namespace {

// Longest arranged command line RunCommand runs; a longer one returns E2BIG without starting
// anything.
constexpr int kMaxCommandLine = 4095;

// Without a QCoreApplication the folder comes from the /proc/self/exe link; it is empty when that
// link is missing.
QString programFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return exe.exists() ? QFileInfo(exe.symLinkTarget()).absolutePath() : QString();
}

// Splits "program args" after the first known script or program extension, puts the program's
// folder in front of a bare program name that lies there, and quotes a program with a blank.
QString arrangeCommandLine(QString line) {
    line = line.trimmed();
    // A line that begins with a quote is taken as already arranged.
    if (line.startsWith(u'"') || line.startsWith(u'\'')) return line;
    const QString lower = line.toLower();
    qsizetype d = -1;
    qsizetype extLen = 0;
    // The first extension in this list order that occurs anywhere wins, not the earliest in the
    // line: in "run.sh x.exe" the ".exe" is found first, so the split falls after x.exe.
    for (const char* ext : {".ahk", ".bat", ".cmd", ".exe", ".sh"}) {
        d = lower.indexOf(QLatin1String(ext));
        if (d >= 0) {
            extLen = qsizetype(std::strlen(ext));
            break;
        }
    }
    // A match at 0 leaves no name before the extension, so, as with no match, the line is returned
    // unchanged.
    if (d <= 0) return line;
    const QString written = line.left(d + extLen).trimmed();
    const QString args = line.mid(d + extLen).trimmed();
    QString program = written;
    // Example: "tool.sh a b" with tool.sh in the program folder /opt/app becomes "/opt/app/tool.sh
    // a b".
    if (!program.contains(u'/')) {
        const QString folder = programFolder();
        if (!folder.isEmpty() && QFileInfo(folder + u'/' + program).isFile()) program = folder + u'/' + program;
    }
    // A program path with blanks is quoted, but only when it is one: "sh go.sh" stays two words.
    if (program.indexOf(u' ') > 0 && QFileInfo(program).isFile()) program = ShellQuote(program);
    // Anything else stays exactly as the operator wrote it.
    if (program == written) return line;
    return args.isEmpty() ? program : program + u' ' + args;
}

// Output that is not valid UTF-8 is handed to fromWindows1252 instead.
QString decodeOutput(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return tamsel::fromWindows1252(bytes);
}

// Follows the shell convention: a child killed by signal 9 gives 137. Any other status gives 0.
int exitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
}

}  // namespace

QString GetBuildDate() { return QString::fromLatin1(__DATE__); }

// An embedded quote closes the quoting, adds an escaped quote and reopens it, so it's becomes
// 'it'\''s'.
QString ShellQuote(const QString& value) {
    QString out = QStringLiteral("'");
    for (const QChar ch : value) {
        if (ch == u'\'')
            out += QStringLiteral("'\\''");
        else
            out += ch;
    }
    out += u'\'';
    return out;
}

int RunCommand(const QString& commandLine, bool wait, QString* output, const QStringList& parameters) {
    if (output) output->clear();
    const QString line = arrangeCommandLine(commandLine);
    // Failures before or during spawning return errno-style values (E2BIG, EINVAL, pipe or spawn
    // errors) instead of an exit code.
    if (line.size() > kMaxCommandLine) return E2BIG;
    // A NUL would cut the C string handed to the shell.
    if (line.contains(QChar(0))) return EINVAL;
    const QByteArray lineBytes = line.toUtf8();
    // /bin/sh -c LINE NAME PARAMETERS...: NAME becomes "$0", the parameters "$1" onwards.
    std::vector<QByteArray> parameterBytes;
    for (const QString& p : parameters) {
        if (p.contains(QChar(0))) return EINVAL;
        parameterBytes.push_back(p.toUtf8());
    }
    std::vector<const char*> argv = {"/bin/sh", "-c", lineBytes.constData()};
    // The shell takes the first word after the -c line as $0, so "sh" fills that place and the
    // parameters arrive as $1 onwards.
    if (!parameterBytes.empty()) argv.push_back("sh");
    for (const QByteArray& p : parameterBytes) argv.push_back(p.constData());
    argv.push_back(nullptr);

    // Output is captured only when the caller both waits and passes a QString; otherwise the child
    // writes wherever this process writes.
    const bool capture = wait && output;
    int pipeFds[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe out of other children spawned meanwhile; dup2 into the child's
    // descriptors 1 and 2 clears that flag on those copies.
    if (capture && ::pipe2(pipeFds, O_CLOEXEC) != 0) return errno;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null, so the command can never wait for typed input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (capture) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    }
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must close now, or reading would never see end of file after the
    // child exits.
    if (capture) ::close(pipeFds[1]);
    if (rc != 0) {
        if (capture) ::close(pipeFds[0]);
        return rc;
    }

    if (!wait) {
        // Nobody waits for the command, but it must not stay behind as a zombie: the program's
        // one reaper collects its exit, however long it runs.
        ChildReaper::shared().adopt(pid);
        return 0;
    }

    QByteArray captured;
    int status = 0;
    bool ended = false;
    bool pipeOpen = capture;
    // While the pipe is open, a 50 ms poll for output alternates with a non-blocking waitpid, so a
    // child that writes much never stays blocked on a full pipe. Once the pipe closes, waitpid
    // blocks.
    while (!ended) {
        if (pipeOpen) {
            pollfd pfd{pipeFds[0], POLLIN, 0};
            if (::poll(&pfd, 1, 50) > 0) {
                char buf[4096];
                const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
                if (n > 0)
                    captured.append(buf, n);
                else if (n == 0 || errno != EINTR)
                    pipeOpen = false;
            }
        }
        const pid_t r = ::waitpid(pid, &status, pipeOpen ? WNOHANG : 0);
        if (r == pid) {
            ended = true;
        } else if (r < 0 && errno != EINTR) {
            status = 0;
            ended = true;
        }
    }
    if (capture) {
        // What the command wrote before it ended; a background child that keeps the pipe open
        // does not hold us up.
        for (;;) {
            pollfd pfd{pipeFds[0], POLLIN, 0};
            if (::poll(&pfd, 1, 0) <= 0) break;
            char buf[4096];
            const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
            if (n <= 0) break;
            captured.append(buf, n);
        }
        ::close(pipeFds[0]);
        // NUL bytes are dropped from the output before it is decoded.
        captured.replace('\0', QByteArray());
        *output = decodeOutput(captured);
    }
    return exitCodeOf(status);
}

// Trailing slashes are dropped except the root's, and an existing path succeeds only as a folder.
// Each prefix up to a slash is checked or created in turn: for /a/b/c with /a present, /a/b and
// then /a/b/c are made. A failed mkdir that still leaves a folder counts as success.
bool CreateFolderPath(const QString& path) {
    QString p = tamsel::toLocalPath(path);
    while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
    if (p.isEmpty() || p.contains(QChar(0))) return false;
    const QFileInfo whole(p);
    if (whole.exists()) return whole.isDir();
    if (!p.startsWith(u'/')) return false;  // relative paths are refused
    for (qsizetype slash = p.indexOf(u'/', 1); slash > 0; slash = p.indexOf(u'/', slash + 1)) {
        const QString part = p.left(slash);
        if (part.endsWith(u'/')) continue;  // "//" inside the path
        const QFileInfo info(part);
        if (info.exists()) {
            if (!info.isDir()) return false;
            continue;
        }
        if (!QDir().mkdir(part) && !QFileInfo(part).isDir()) return false;
    }
    if (!QDir().mkdir(p) && !QFileInfo(p).isDir()) return false;
    return true;
}

// An empty result means refusal. Backslashes become slashes first, so Windows-style paths go
// through the same checks.
QString SanitizePath(const QString& peerPath) {
    QString p = peerPath;
    if (p.contains(QChar(0))) return QString();
    p.replace(u'\\', u'/');
    // Absolute, network and drive-prefixed paths would leave the folder they are joined to.
    if (p.startsWith(u'/')) return QString();
    if (p.size() >= 2 && p[1] == u':' && p[0].unicode() < 128 && p[0].isLetter()) return QString();
    for (const QString& part : p.split(u'/'))
        if (part == QLatin1String("..")) return QString();
    // Characters forbidden in Windows file names become underscores, and then every run of
    // underscores collapses, including runs already present: "a<>b" becomes "a_b", and "my__file"
    // becomes "my_file".
    for (const QChar bad : {u'*', u'"', u'?', u'<', u'>', u'|', u':'}) p.replace(bad, u'_');
    while (p.contains(QLatin1String("__"))) p.replace(QLatin1String("__"), QLatin1String("_"));
    return p;
}

// Only an empty cleaned path is refused here; joinInside's result is returned as it is.
std::optional<QString> SanitizePathInside(const QString& root, const QString& peerPath) {
    const QString clean = SanitizePath(peerPath);
    if (clean.isEmpty()) return std::nullopt;
    return tamsel::joinInside(root, clean);
}

// Only A to Z are folded, by adding 32, and everything else compares by UTF-16 code unit. So "_"
// (95) sorts before both "a" and "A", which both fold to 97. A string that is a prefix of a longer
// one sorts first.
int CompareNoCaseAscii(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void CSortStringArray::Sort() {
    if (size() < 2) return;
    // A stable sort gives exactly the order of repeated neighbour swaps: equal strings keep
    // their order.
    std::stable_sort(begin(), end(), [](const QString& a, const QString& b) { return CompareNoCaseAscii(a, b) < 0; });
}

// Only the exact four-character ending counts, so ".jpeg" names are not matched.
bool IsJpegFileName(const QString& name) {
    return name.right(4).compare(QLatin1String(".jpg"), Qt::CaseInsensitive) == 0;
}

bool IsMovieFileName(const QString& name) {
    const QString ext = name.right(4);
    return ext.compare(QLatin1String(".mp4"), Qt::CaseInsensitive) == 0 ||
           ext.compare(QLatin1String(".mov"), Qt::CaseInsensitive) == 0;
}

// Spaces are removed first, so "+44 20 7946" passes, while a lone "+" or any dash fails.
// QChar::isDigit also accepts non-ASCII decimal digits.
bool IsInternationalPhoneNumber(const QString& number) {
    QString n = number.trimmed();
    n.remove(u' ');
    if (n.size() < 2 || n[0] != u'+') return false;
    for (qsizetype i = 1; i < n.size(); ++i)
        if (!n[i].isDigit()) return false;
    return true;
}

// Only A to Z are lowered by hand, so the result does not depend on the locale.
bool IsGmailHost(const QString& host) {
    QString h = host.trimmed();
    for (QChar& c : h)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return h == QLatin1String("gmail.com") || h == QLatin1String("gmail") || h == QLatin1String("smtp.gmail.com");
}

// Parsing as 64-bit lets out-of-range input fail the bounds check instead of wrapping:
// "3000000000" with high 100 gives nullopt, and so does empty text.
std::optional<int> ParseIntInRange(const QString& text, int low, int high) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok || v < low || v > high) return std::nullopt;
    return int(v);
}

QString IntegerRangeMessage(int low, int high) {
    return QStringLiteral("Please enter an integer between %1 and %2.").arg(low).arg(high);
}

// The first octet is in the top byte: 0xC0A80001 gives 192.168.0.1.
QString FormatIPv4(quint32 a) {
    return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 255).arg((a >> 8) & 255).arg(a & 255);
}

QString FormatStorageSize(int freeStorageMb, int totalStorageMb) {
    if (totalStorageMb < 1) return QStringLiteral("N/A");
    // Up to 2048 MB free is shown in MB, anything more in GB with one decimal: 3072 gives "3.0
    // GB".
    if (freeStorageMb <= 2048) return QString::asprintf("%d MB", freeStorageMb);
    return QString::asprintf("%0.1f GB", freeStorageMb / 1024.0);
}

// Passing the size as both free and total gives 500 → "500 MB" and 0 → "N/A".
QString FormatStorageSize(int sizeMb) {
    if (sizeMb < 1) return QStringLiteral("N/A");
    return FormatStorageSize(sizeMb, sizeMb);
}

namespace {
quint64 parseVersion(const QByteArray& text) {
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() != 4) return 0;
    quint64 v = 0;
    for (const QByteArray& part : parts) {
        bool ok = false;
        const uint n = part.toUInt(&ok);
        if (!ok || n > 0xFFFF) return 0;
        v = (v << 16) | n;
    }
    return v;
}
}  // namespace

quint64 GetFileVersion(const QString& path) {
    if (path.isEmpty() || path.size() > 259) return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0) return 0;
    // The file is mapped rather than read into memory, and every return after this point unmaps it
    // first.
    uchar* map = file.map(0, file.size());
    if (!map) return 0;
    // The needle is put together at run time so that this function's own text is not a mark.
    QByteArray needle("\n@TAMSEL-FILE");
    needle += "-VERSION:";
    const QByteArrayView data(reinterpret_cast<const char*>(map), file.size());
    quint64 result = 0;
    // Each occurrence is tried in turn, skipping one whose closing "@\n" is missing, more than 24
    // bytes away, or around an invalid version; the first valid one wins.
    for (qsizetype at = data.indexOf(needle); at >= 0; at = data.indexOf(needle, at + 1)) {
        const qsizetype start = at + needle.size();
        const qsizetype end = data.indexOf(QByteArrayView("@\n"), start);
        if (end > start && end - start <= 24) {
            result = parseVersion(data.sliced(start, end - start).toByteArray());
            if (result) break;
        }
    }
    file.unmap(map);
    return result;
}

quint64 GetOwnFileVersion() {
    const char* mark = tamsel_file_version_mark;
    const char* colon = std::strchr(mark, ':');
    const char* end = colon ? std::strchr(colon, '@') : nullptr;
    if (!colon || !end) return 0;
    return parseVersion(QByteArray(colon + 1, end - colon - 1));
}

QString GetUserAgent() { return QStringLiteral("Tamsel Systems User Agent v1.0"); }

QString GetTwilioApiHost() { return QStringLiteral("api.twilio.com"); }

// host is inserted as given, and the result has no trailing slash.
QString GetTwilioBaseUrl(const QString& host) {
    return QStringLiteral("https://") + host + QStringLiteral("/2010-04-01/Accounts");
}

}  // namespace tamsel
