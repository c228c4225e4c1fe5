/*
 * Checks the shared helpers. RunCommand runs shell command lines, either waiting for the exit code
 * and output or returning at once while its reaper collects the child. ShellQuote turns a value
 * into one literal shell word. CreateFolderPath, SanitizePath and SanitizePathInside handle
 * folders and paths received from peers. The rest covers the case-insensitive stable sort, file
 * name, phone and host checks, formatters and reading version numbers from files. Files are
 * written under testHome().
 */
#include "common/Helpers.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

// Passed to posix_spawn so the test's own child gets the test's environment.
extern char** environ;

using namespace tamsel;

using tamsel::test::testHome;
using tamsel::test::writeFile;

namespace {
// Writes body after a "#!/bin/sh" line and makes the file owner-executable, so RunCommand can
// start it by path; returns that path.
QString makeScript(const QString& path, const QByteArray& body) {
    writeFile(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
}  // namespace

TEST(RunCommand, WaitsForTheExitCodeAndCapturesOutput) {
    EXPECT_EQ(RunCommand("exit 3", true), 3);
    EXPECT_EQ(RunCommand("  true  ", true), 0);
    QString out;
    EXPECT_EQ(RunCommand("echo hello; echo oops 1>&2; exit 1", true, &out), 1);
    // Standard error lands in the same captured text as standard output, in the order written.
    EXPECT_EQ(out, QString("hello\noops\n"));
    // UTF-8 output stays UTF-8.
    EXPECT_EQ(RunCommand(QString::fromUtf8("printf '%s' 'caf\u00e9'"), true, &out), 0);
    EXPECT_EQ(out, QString::fromUtf8("caf\u00e9"));
    // A command killed by a signal is not reported as success.
    EXPECT_EQ(RunCommand("kill -9 $$", true), 128 + 9);
    // 127 is the shell's code for a command that was not found.
    EXPECT_EQ(RunCommand("no-such-program-here", true, &out), 127);
}

TEST(RunCommand, WithoutWaitingReturnsZeroAtOnce) {
    const QString marker = testHome() + "/nowait.txt";
    // The command's own exit code 5 is never seen; the marker file is polled because the command
    // finishes after RunCommand has already returned.
    EXPECT_EQ(RunCommand("echo done > " + ShellQuote(marker) + "; exit 5", false), 0);
    EXPECT_TRUE(tamsel::test::waitUntil([&] { return QFileInfo(marker).size() > 0; }));
}

// Commands nobody waits for are collected by the program's reaper, which waits for its own
// children only: a child that other code waits for keeps its exit status for that code.
TEST(RunCommand, CommandsNotWaitedForAreCollectedAndOtherChildrenLeftAlone) {
    // The sleeper's argument list as NUL-separated words, 11 bytes including both NULs, matched
    // against children to find exactly this one.
    const QByteArray sleeper(
        "sleep\0"
        "3128\0",
        11);
    // The destructor kills the sleeper even when an ASSERT leaves the test early.
    struct EndSleepers {
        QByteArray arguments;
        ~EndSleepers() { tamsel::test::killChildProcesses(arguments); }
    } endSleepers{sleeper};
    // One that runs on while the others come and go, so the reaper is at work throughout.
    EXPECT_EQ(RunCommand("exec sleep 3128", false), 0);
    ASSERT_TRUE(tamsel::test::waitUntil([&] { return tamsel::test::childProcesses(sleeper).size() == 1; }));

    for (int exitCode : {0, 3, 7}) {
        const QByteArray line = "exit " + QByteArray::number(exitCode);
        const char* argv[] = {"/bin/sh", "-c", line.constData(), nullptr};
        pid_t own = -1;
        // The test spawns its own child and then has RunCommand start one it does not wait for;
        // waitpid on the test's pid must still get that child's own exit status, so the reaper may
        // wait only for its own children.
        ASSERT_EQ(posix_spawn(&own, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
        EXPECT_EQ(RunCommand(QString::fromLatin1(line), false), 0);
        int status = -1;
        pid_t r;
        // Retried on EINTR only; any other failure shows up as r != own.
        while ((r = ::waitpid(own, &status, 0)) < 0 && errno == EINTR) {
        }
        ASSERT_EQ(r, own) << exitCode;
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), exitCode);
    }
    // Any zombie, or any child whose arguments begin with these 16 bytes, counts as not yet
    // collected.
    const QByteArray exits("/bin/sh\0-c\0exit ", 16);
    auto anyLeft = [&] {
        for (const tamsel::test::ChildProcess& c : tamsel::test::childProcesses())
            if (c.state == 'Z' || c.arguments.startsWith(exits)) return true;
        return false;
    };
    EXPECT_TRUE(tamsel::test::waitUntil([&] { return !anyLeft(); }));

    // The pid is taken before the kill; its /proc entry disappears only once the process has been
    // waited for, not while it is a zombie.
    const int pid = tamsel::test::childProcesses(sleeper).value(0).pid;
    EXPECT_EQ(tamsel::test::killChildProcesses(sleeper), 1);
    EXPECT_TRUE(tamsel::test::waitUntil([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }));
}

TEST(RunCommand, ProgramPathsWithBlanksAndScriptsBesideTheProgram) {
    const QString folder = testHome() + "/My Scripts";
    const QString out = testHome() + "/args.txt";
    makeScript(folder + "/go.sh", "printf '%s|' \"$@\" > " + ShellQuote(out).toUtf8() + "\n");
    // The folder name contains a blank and is not quoted, yet the script still runs with "first"
    // and "second" as its two arguments.
    EXPECT_EQ(RunCommand(folder + "/go.sh first second", true), 0);
    EXPECT_EQ(tamsel::test::readFile(out), QByteArray("first|second|"));
    // An interpreter in front of a script stays a separate word.
    EXPECT_EQ(RunCommand("sh " + ShellQuote(folder + "/go.sh") + " third", true), 0);
    EXPECT_EQ(tamsel::test::readFile(out), QByteArray("third|"));
    // A command line that starts with a quote is left as written.
    EXPECT_EQ(RunCommand("\"" + folder + "/go.sh\" 'a b' c", true), 0);
    EXPECT_EQ(tamsel::test::readFile(out), QByteArray("a b|c|"));

    // A script named without a folder is taken from the program's folder when it lies there.
    const QString beside = QCoreApplication::applicationDirPath() + "/tamsel-test-beside.sh";
    makeScript(beside, "printf '%s' \"$1\" > " + ShellQuote(out).toUtf8() + "\n");
    // Only the bare script name is given; it runs because the script lies in the test program's
    // own folder.
    EXPECT_EQ(RunCommand("tamsel-test-beside.sh arg1", true), 0);
    QFile::remove(beside);
    EXPECT_EQ(tamsel::test::readFile(out), QByteArray("arg1"));
}

TEST(RunCommand, PeerValuesQuotedForTheShellStayPlainText) {
    const QString victim = testHome() + "/victim.txt";
    const QString values[] = {
        "name'; touch " + victim + "; echo '",
        "$(touch " + victim + ")",
        "`touch " + victim + "`",
        "a \"b\" c\\d & | ; > <",
        QString::fromUtf8("iPad d\u2019Anna"),
        "",
    };
    for (const QString& v : values) {
        QString out;
        // Each hostile or unusual value, quoted, must come back byte for byte from printf, and the
        // victim file must never appear. The empty value still has to become an argument, so
        // printf prints nothing.
        EXPECT_EQ(RunCommand("printf '%s' " + ShellQuote(v), true, &out), 0) << v.toStdString();
        EXPECT_EQ(out, v);
    }
    EXPECT_FALSE(QFile::exists(victim));
}

// A 5005-character line is refused without being run, and E2BIG is returned as the result.
TEST(RunCommand, OverlongCommandLinesAreRefused) { EXPECT_EQ(RunCommand("echo " + QString(5000, 'x'), true), E2BIG); }

// Both separators are accepted, and an existing folder or "/" counts as success. A file in the
// way, a relative path or an empty path gives false.
TEST(Folders, CreateFolderPathMakesEveryMissingParent) {
    const QString root = testHome() + "/folders";
    EXPECT_TRUE(CreateFolderPath(root + "/a/b/c/"));
    EXPECT_TRUE(QFileInfo(root + "/a/b/c").isDir());
    EXPECT_TRUE(CreateFolderPath(root + "/a/b/c"));  // already there
    EXPECT_TRUE(CreateFolderPath(root + "\\a\\x"));  // either separator
    EXPECT_TRUE(QFileInfo(root + "/a/x").isDir());
    writeFile(root + "/file", "x");
    EXPECT_FALSE(CreateFolderPath(root + "/file"));
    EXPECT_FALSE(CreateFolderPath(root + "/file/below"));
    EXPECT_FALSE(CreateFolderPath("relative/path"));
    EXPECT_FALSE(CreateFolderPath(QString()));
    EXPECT_TRUE(CreateFolderPath("/"));
}

// SanitizePath turns backslashes into slashes and replaces each run of characters that are not
// allowed with one underscore ("a*?b" gives "a_b"). It refuses drive prefixes, absolute and UNC
// paths, any ".." component and embedded NULs. Names that merely contain dots pass.
TEST(Folders, SanitizePathKeepsPeerPathsRelative) {
    struct Case {
        const char* in;
        const char* out;  // "" = refused
    } cases[] = {
        {"ipad/photos/a:b*c.jpg", "ipad/photos/a_b_c.jpg"},
        {"ipad\\photos\\x?y<z>w|v\"u.jpg", "ipad/photos/x_y_z_w_v_u.jpg"},
        {"a__b__c", "a_b_c"},
        {"a*?b", "a_b"},
        {"./x/y", "./x/y"},
        {"x/..y/z..", "x/..y/z.."},
        {"C:a", ""},
        {"c:\\windows\\x", ""},
        {"/etc/passwd", ""},
        {"\\\\server\\share\\x", ""},
        {"a/../../b", ""},
        {"..\\b", ""},
        {"..", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SanitizePath(c.in), QString(c.out)) << c.in;
    EXPECT_EQ(SanitizePath(QString("a") + QChar(0) + "b"), QString());
    // The cleaned relative path is joined below the base; a refused or empty path gives no value.
    EXPECT_EQ(SanitizePathInside("/dl/ipad1", "photos\\a:b.jpg"), QString("/dl/ipad1/photos/a_b.jpg"));
    EXPECT_FALSE(SanitizePathInside("/dl/ipad1", "../x.jpg").has_value());
    EXPECT_FALSE(SanitizePathInside("/dl/ipad1", "").has_value());
}

// Equal keys keep their input order ("A" before "a", "alpha" before "Alpha"). "_x" sorts first
// because case is folded to lower: '_' (0x5F) lies below 'a' (0x61) but above 'Z' (0x5A).
TEST(Helpers, SortIgnoresAsciiCaseAndIsStable) {
    CSortStringArray a{"b", "A", "a"};
    a.Sort();
    EXPECT_EQ(a, QStringList({"A", "a", "b"}));
    CSortStringArray b{"Zeta", "alpha", "_x", "Alpha", "beta"};
    b.Sort();
    EXPECT_EQ(b, QStringList({"_x", "alpha", "Alpha", "beta", "Zeta"}));
    CSortStringArray one{"x"};
    one.Sort();
    EXPECT_EQ(one, QStringList({"x"}));
}

// Phone numbers are trimmed, must start with '+' and contain at least one digit; a dash is
// refused. Host names are trimmed and compared without case, and only the listed forms match, not
// "mail." below the domain.
TEST(Helpers, NameAndHostTests) {
    EXPECT_TRUE(IsJpegFileName("PHOTO.JPG"));
    EXPECT_TRUE(IsJpegFileName("dir/a.jpg"));
    EXPECT_FALSE(IsJpegFileName("a.jpeg"));
    EXPECT_FALSE(IsJpegFileName("jpg"));
    EXPECT_TRUE(IsMovieFileName("clip.MOV"));
    EXPECT_TRUE(IsMovieFileName("x.mp4"));
    EXPECT_FALSE(IsMovieFileName("x.avi"));
    EXPECT_TRUE(IsInternationalPhoneNumber("+44 7700 900 123"));
    EXPECT_TRUE(IsInternationalPhoneNumber("  +1  "));
    EXPECT_FALSE(IsInternationalPhoneNumber("+"));
    EXPECT_FALSE(IsInternationalPhoneNumber("447700900123"));
    EXPECT_FALSE(IsInternationalPhoneNumber("+1-800"));
    EXPECT_TRUE(IsGmailHost(" GMail "));
    EXPECT_TRUE(IsGmailHost("smtp.gmail.com"));
    EXPECT_TRUE(IsGmailHost("gmail.com"));
    EXPECT_FALSE(IsGmailHost("mail.gmail.com"));
}

TEST(Helpers, Formatters) {
    // The first octet is in the top byte of the value.
    EXPECT_EQ(FormatIPv4((192u << 24) | (168u << 16) | (1u << 8) | 5u), QString("192.168.1.5"));
    EXPECT_EQ(FormatIPv4(0xFFFFFFFFu), QString("255.255.255.255"));
    struct Client {
        int freeStorage;
        int totalStorage;
    };
    // A total of 0 gives "N/A". Up to 2048 MB is shown in MB; above that it is shown in GB with
    // one decimal: 2049 / 1024 gives "2.0", and 65536 / 1024 gives "64.0".
    EXPECT_EQ(FormatStorageSize(Client{100, 0}), QString("N/A"));
    EXPECT_EQ(FormatStorageSize(Client{2048, 4000}), QString("2048 MB"));
    EXPECT_EQ(FormatStorageSize(Client{2049, 4000}), QString("2.0 GB"));
    EXPECT_EQ(FormatStorageSize(Client{3072, 4000}), QString("3.0 GB"));
    EXPECT_EQ(FormatStorageSize(0), QString("N/A"));
    EXPECT_EQ(FormatStorageSize(512), QString("512 MB"));
    EXPECT_EQ(FormatStorageSize(65536), QString("64.0 GB"));
    EXPECT_EQ(GetUserAgent(), QString("Tamsel Systems User Agent v1.0"));
    EXPECT_EQ(GetTwilioBaseUrl(), QString("https://api.twilio.com/2010-04-01/Accounts"));
    EXPECT_EQ(GetTwilioBaseUrl(), "https://" + GetTwilioApiHost() + "/2010-04-01/Accounts");
    EXPECT_EQ(GetTwilioBaseUrl("127.0.0.1:8443"), QString("https://127.0.0.1:8443/2010-04-01/Accounts"));
    // __DATE__ has the form "Mmm dd yyyy", 11 characters, so the year is the last four.
    const QString date = GetBuildDate();
    EXPECT_EQ(date.size(), 11);
    EXPECT_EQ(date, QString::fromLatin1(__DATE__));
    EXPECT_EQ(GetBuildYear(), date.right(4));
}

TEST(Helpers, FileVersionOfSuitePrograms) {
    // The version is packed as major << 48 | minor << 32 | patch << 16, with the lowest 16 bits
    // zero.
    EXPECT_EQ(GetOwnFileVersion(), (quint64(TAMSEL_PROJECT_VERSION_MAJOR) << 48) |
                                       (quint64(TAMSEL_PROJECT_VERSION_MINOR) << 32) |
                                       (quint64(TAMSEL_PROJECT_VERSION_PATCH) << 16));
    EXPECT_EQ(GetFileVersion(QCoreApplication::applicationFilePath()), GetOwnFileVersion());
    writeFile(testHome() + "/plain.txt", "no version here");
    // A file with no version, a missing file and an overlong path all give 0 rather than failing.
    EXPECT_EQ(GetFileVersion(testHome() + "/plain.txt"), 0u);
    EXPECT_EQ(GetFileVersion(testHome() + "/missing.exe"), 0u);
    EXPECT_EQ(GetFileVersion("/" + QString(300, 'x')), 0u);
}
