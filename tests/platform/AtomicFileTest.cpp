#include "platform/AtomicFile.h"
#include "platform/AtomicWrite.h"

#include "tests/platform/FlockStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

using namespace tamsel;

namespace {

mode_t modeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

}  // namespace

TEST(AtomicWrite, TemporaryNamesHaveOneForm) {
    struct Case {
        const char* name;
        bool temp;
    };
    const Case cases[] = {
        {".100.reg.a1B2c3.tamsel-tmp", true},  {".settings.xml.ZZZZZZ.tamsel-tmp", true},
        {".x.000000.tamsel-tmp", true},        {"100.reg.a1B2c3", false},  // another program's form
        {".100.reg.a1B2c.tamsel-tmp", false},                              // five characters
        {".100.reg.a1B2c!.tamsel-tmp", false}, {".100.reg-a1B2c3.tamsel-tmp", false},
        {"100.reg.a1B2c3.tamsel-tmp", false},  // no leading dot
        {"..a1B2c3.tamsel-tmp", false},        // no name
        {".notes.tamsel-tmp", false},          {".100.reg.a1B2c3.tamsel-tmp.jpg", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isAtomicWriteTempName(c.name), c.temp) << c.name;
}

// A copy left by a writer that ended between writing and renaming is removed by the next save
// into its folder; one whose writer still holds it, other programs' files and files of
// similar names stay.
TEST(AtomicWrite, StaleTemporaryFilesAreRemovedByTheNextSave) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QStringList kept = {".events.xml.Qw3rTy.tamsel-tmp", "events.xml.Ab12Cd", ".notes.tamsel-tmp", "events.xml"};
    for (const QString& name : kept + QStringList{".100.reg.Ab12Cd.tamsel-tmp", ".settings.xml.zz99ZZ.tamsel-tmp"})
        ASSERT_TRUE(test::writeFile(folder + "/" + name, "old copy"));
    // The first one's writer is still at work.
    const int held = ::open(QFile::encodeName(folder + "/" + kept[0]).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    ASSERT_TRUE(writeFileAtomically(folder + "/events.xml", "new"));
    ::close(held);
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(entries(folder), expected);
    EXPECT_EQ(test::readFile(folder + "/events.xml"), QByteArray("new"));
}

TEST(AtomicWrite, PermissionsOfNewAndReplacedFiles) {
    QTemporaryDir dir;
    const QString secret = dir.path() + "/100.reg";
    ASSERT_TRUE(writeFileAtomically(secret, "k", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(modeOf(secret), mode_t(0600));

    const QString shared = dir.path() + "/settings.xml";
    ASSERT_TRUE(test::writeFile(shared, "one"));
    ::chmod(QFile::encodeName(shared).constData(), 0640);
    ASSERT_TRUE(writeFileAtomically(shared, "two"));
    EXPECT_EQ(modeOf(shared), mode_t(0640));
    EXPECT_EQ(test::readFile(shared), QByteArray("two"));

    const mode_t mask = ::umask(022);
    const QString fresh = dir.path() + "/fresh.xml";
    ASSERT_TRUE(writeFileAtomically(fresh, "x"));
    ::umask(mask);
    EXPECT_EQ(modeOf(fresh) & 0666, mode_t(0666 & ~mask));
    EXPECT_EQ(entries(dir.path()), QStringList({"100.reg", "fresh.xml", "settings.xml"}));
}

// A read-only file is not replaced (by the superuser neither); a link is written through.
TEST(AtomicWrite, ReadOnlyFilesStayAndLinksAreWrittenThrough) {
    QTemporaryDir dir;
    const QString locked = dir.path() + "/locked.jpg";
    ASSERT_TRUE(test::writeFile(locked, "original"));
    ::chmod(QFile::encodeName(locked).constData(), 0444);
    QString error;
    EXPECT_FALSE(writeFileAtomically(locked, "replacement", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(test::readFile(locked), QByteArray("original"));
    EXPECT_EQ(entries(dir.path()), QStringList({"locked.jpg"}));

    const QString target = dir.path() + "/real.xml";
    ASSERT_TRUE(test::writeFile(target, "a"));
    ASSERT_TRUE(QFile::link(target, dir.path() + "/link.xml"));
    ASSERT_TRUE(writeFileAtomically(dir.path() + "/link.xml", "b"));
    EXPECT_TRUE(QFileInfo(dir.path() + "/link.xml").isSymLink());
    EXPECT_EQ(test::readFile(target), QByteArray("b"));

    EXPECT_FALSE(writeFileAtomically(dir.path(), "x", &error));
    EXPECT_FALSE(writeFileAtomically(dir.path() + "/missing/file.xml", "x", &error));
}

// A share that takes no lock at all (the lock fails for every descriptor, for any of the reasons
// such file systems give) is written as any folder is: the file is replaced and no temporary file
// stays behind. A cleaner cannot lock there either and takes nothing for stale: the copy a crash
// left stays.
TEST(AtomicWrite, FilesAreWrittenWhereTheFileSystemTakesNoLock) {
    const struct {
        const char* what;
        int error;
    } cases[] = {
        {"no locks", ENOLCK},
        {"locks not supported", EOPNOTSUPP},
        {"locks emulated for writers only", EBADF},
        {"locks refused", EINVAL},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString target = dir.path() + "/events.xml";
        const QString left = ".events.xml.Ab12Cd.tamsel-tmp";
        ASSERT_TRUE(test::writeFile(target, "old"));
        ASSERT_TRUE(test::writeFile(dir.path() + "/" + left, "left by a crash"));
        const test::FlockFault noLocks(c.error);
        QString error;
        EXPECT_TRUE(writeFileAtomically(target, "new", &error)) << c.what << ": " << qPrintable(error);
        EXPECT_EQ(test::readFile(target), QByteArray("new")) << c.what;
        EXPECT_FALSE(removeStaleAtomicWriteTemp(QFile::encodeName(dir.path() + "/" + left).toStdString())) << c.what;
        EXPECT_EQ(removeStaleAtomicWriteTemps(QFile::encodeName(dir.path()).toStdString()), 0) << c.what;
        EXPECT_EQ(entries(dir.path()).join(" ").toStdString(), (left + " events.xml").toStdString()) << c.what;
        EXPECT_FALSE(noLocks.calls().empty()) << c.what;
    }
}

// A temporary file whose lock another process took at once (a cleaner that took it for stale)
// is given up for the next name; the names given up are removed, whether the write then goes
// through or every name is taken.
TEST(AtomicWrite, NamesGivenUpLeaveNoTemporaryFileBehind) {
    const struct {
        int namesTaken;  // -1: every one
        bool written;
    } cases[] = {{1, true}, {3, true}, {-1, false}};
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString target = dir.path() + "/events.xml";
        ASSERT_TRUE(test::writeFile(target, "old"));
        const test::FlockFault taken(EWOULDBLOCK, c.namesTaken);
        EXPECT_EQ(writeFileAtomically(target, "new"), c.written) << c.namesTaken;
        EXPECT_EQ(test::readFile(target), QByteArray(c.written ? "new" : "old")) << c.namesTaken;
        EXPECT_EQ(entries(dir.path()).join(" ").toStdString(), "events.xml") << c.namesTaken;
    }
}

// A writer that checks the file it read is still there right before its rename: a "no" leaves
// the file at the path as another writer left it, and no temporary file behind.
TEST(AtomicWrite, AWriteReplacesOnlyWhatItsCheckBeforeTheRenameAgreesTo) {
    for (const bool agree : {true, false}) {
        QTemporaryDir dir;
        const QString target = dir.path() + "/100.reg";
        ASSERT_TRUE(test::writeFile(target, "read"));
        QByteArray seen;
        const BeforeReplace check = [&](int newFile) {
            char bytes[16];
            const ssize_t n = ::pread(newFile, bytes, sizeof bytes, 0);
            seen = QByteArray(bytes, n > 0 ? int(n) : 0);
            EXPECT_TRUE(test::writeFile(target, "theirs"));  // replaced by another writer meanwhile
            return agree;
        };
        EXPECT_EQ(writeFileAtomically(target, "mine", check), agree);
        EXPECT_EQ(seen, QByteArray("mine")) << "the check sees the new file, its data written";
        EXPECT_EQ(test::readFile(target), QByteArray(agree ? "mine" : "theirs"));
        EXPECT_EQ(entries(dir.path()).join(" ").toStdString(), "100.reg") << agree;
    }
}
