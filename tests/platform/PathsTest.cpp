/*
 * Tests the path helpers. They join a peer's relative path below a root and refuse any path that
 * climbs out, is absolute or names a drive, a share or a NUL. They check real paths and open
 * descriptors against a folder through symbolic links. The tests also cover case-blind lookup, the
 * user's folders, splitting on both separators, entry existence for dangling links and the
 * Windows-1252 conversion both ways.
 */
#include "platform/Codepage.h"
#include "platform/Descriptors.h"
#include "platform/Paths.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <linux/openat2.h>
#include <unistd.h>
#include <cerrno>

using namespace tamsel;

TEST(Paths, JoinInsideKeepsPeerPathsBelowTheRoot) {
    struct Case {
        const char* rel;
        const char* expected;  // nullptr: refused
    } cases[] = {
        {"a\\b.jpg", "/root/a/b.jpg"},
        {"a/b.jpg", "/root/a/b.jpg"},
        {"./a//b", "/root/a/b"},
        {"", "/root"},
        {"..\\x", nullptr},
        {"a/../../x", nullptr},
        {"/etc/passwd", nullptr},
        {"\\\\server\\share", nullptr},
        {"C:\\Windows", nullptr},
        {"c:x", nullptr},
        {"..", nullptr},
    };
    for (const Case& c : cases) {
        // The root's trailing slash is not doubled: "a\\b.jpg" becomes "/root/a/b.jpg", and ""
        // gives the root itself.
        const auto got = joinInside("/root/", QString::fromUtf8(c.rel));
        if (c.expected)
            EXPECT_EQ(got, QString(c.expected)) << c.rel;
        else
            EXPECT_FALSE(got.has_value()) << c.rel;
    }
    // A NUL inside the relative path is refused.
    EXPECT_FALSE(joinInside("/root", QString("a") + QChar(0) + "b").has_value());
    EXPECT_FALSE(joinInside("", "a/b").has_value());  // would otherwise become "/a/b"
}

TEST(Paths, RealPathCheckSeesThroughSymbolicLinks) {
    const QString root = test::testHome() + "/linkroot";
    QDir().mkpath(root + "/inside");
    QDir().mkpath(test::testHome() + "/outside");
    QFile::link(test::testHome() + "/outside", root + "/escape");
    EXPECT_TRUE(isInsideRealPath(root, root + "/inside/new.jpg"));
    // A path whose last parts do not exist yet still counts as inside.
    EXPECT_TRUE(isInsideRealPath(root, root + "/not/yet/made.jpg"));
    EXPECT_FALSE(isInsideRealPath(root, root + "/escape/file.jpg"));
    // "linkroot2" starts with the root's name but is a sibling of it, not below it.
    EXPECT_FALSE(isInsideRealPath(root, test::testHome() + "/linkroot2/x"));
}

// The real-path test the servers and the folder copy share: a sibling that only starts with the
// root's name is not below it.
TEST(Paths, DescriptorsAndRealPathsBelowAFolder) {
    struct Case {
        const char* real;
        const char* root;
        bool below;
    } cases[] = {
        {"/a/b/c", "/a/b", true}, {"/a/bc", "/a/b", false}, {"/a/b", "/a/b", false}, {"/a", "/a/b", false},
        {"/x", "/", true},        {"/", "/", false},        {"/a/b/c", "", false},
    };
    // A root is not below itself. With root "/", "/x" is below it but "/" is not, and an empty
    // root has nothing below it.
    for (const Case& c : cases) EXPECT_EQ(realPathBelow(c.real, c.root), c.below) << c.real << " in " << c.root;

    const QString root = test::testHome() + "/fdroot";
    test::writeFile(root + "/in/file.txt", "x");
    test::writeFile(test::testHome() + "/fdroot-out.txt", "y");
    QFile::link(test::testHome() + "/fdroot-out.txt", root + "/in/out.txt");
    const std::string realRoot = QDir(root).canonicalPath().toStdString();
    // An O_PATH descriptor serves only as the folder that openBeneath resolves from.
    const int dir = ::open(QFile::encodeName(root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    const int in = openBeneath(dir, "in/file.txt", O_RDONLY | O_CLOEXEC, RESOLVE_BENEATH);
    // Kernels without openat2 answer ENOSYS, and the test is skipped there.
    if (in < 0 && errno == ENOSYS) GTEST_SKIP() << "no openat2 on this kernel";
    ASSERT_GE(in, 0);
    EXPECT_TRUE(descriptorBelow(in, realRoot));
    EXPECT_EQ(descriptorRealPath(in), realRoot + "/in/file.txt");
    // The link is resolved under RESOLVE_BENEATH and leads outside the folder, so the open fails
    // with EXDEV.
    EXPECT_LT(openBeneath(dir, "in/out.txt", O_RDONLY | O_CLOEXEC, RESOLVE_BENEATH), 0);  // leads out
    EXPECT_EQ(errno, EXDEV);
    EXPECT_LT(openBeneath(dir, "../fdroot-out.txt", O_RDONLY | O_CLOEXEC, RESOLVE_BENEATH), 0);
    // A plain open follows the link, so the descriptor's real path lies outside the root.
    const int out = ::open(QFile::encodeName(root + "/in/out.txt").constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(out, 0);
    EXPECT_FALSE(descriptorBelow(out, realRoot));
    ::close(out);
    ::close(in);
    ::close(dir);
}

TEST(Paths, FindNoCaseAndUserFolders) {
    const QString dir = test::testHome() + "/case";
    test::writeFile(dir + "/Event_Info.XML", "x");
    // The name is found in the case it is stored in.
    EXPECT_EQ(findNoCase(dir, "event_info.xml"), QString("Event_Info.XML"));
    EXPECT_EQ(findNoCase(dir, "events.xml"), QString());
    EXPECT_EQ(documentsFolder(), test::testHome() + "/Documents");
    EXPECT_FALSE(computerName().isEmpty());
    // A doubled backslash yields no empty part.
    EXPECT_EQ(splitPeerPath("a\\b/c\\\\d"), QStringList({"a", "b", "c", "d"}));
}

// A link counts as an entry even when it leads nowhere (a folder holding one is not empty).
TEST(Paths, EntryExistsForFilesFoldersAndLinks) {
    const QString dir = test::testHome() + "/entries";
    QDir(dir).removeRecursively();
    ASSERT_TRUE(test::writeFile(dir + "/file", "x"));
    ASSERT_TRUE(QFile::link(dir + "/file", dir + "/link"));
    ASSERT_TRUE(QFile::link(dir + "/gone", dir + "/dangling"));
    // The empty name checks the folder itself, through its trailing slash.
    for (const char* name : {"file", "link", "dangling", ""}) EXPECT_TRUE(entryExists(dir + "/" + name)) << name;
    EXPECT_FALSE(entryExists(dir + "/gone"));
    // Nothing can exist below a plain file.
    EXPECT_FALSE(entryExists(dir + "/file/below"));
}

TEST(Codepage, Windows1252BothWays) {
    const QString text = QString::fromUtf8("a\u00e9\u20ac\u2019\u4e2d");
    const QByteArray b = toWindows1252(text);
    // é, € and ’ each have one byte in the code page. The last character has none and becomes '?'.
    EXPECT_EQ(b, QByteArray("a\xe9\x80\x92?"));
    EXPECT_EQ(fromWindows1252("a\xe9\x80\x92"), QString::fromUtf8("a\u00e9\u20ac\u2019"));
}
