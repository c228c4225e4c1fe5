// The hub's private temporary folders: each process holds the lock in its own, and a start
// removes those that ended processes left behind (guests' photos) and nothing else.
#include "hub/sharing/PrivateTempFolder.h"

#include "tests/hub/EmailTestSupport.h"
#include "tests/support/LockHoldingProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

using namespace tamsel;
using namespace tamsel::hub;
using tamsel::test::LockHoldingProcess;
using tamsel::test::TempPathAt;

namespace {

class PrivateTempFolders : public ::testing::Test {
protected:
    // A folder as a process that ended without removing it leaves it: owner-only, its lock file
    // free, a prepared photo, a folder below and links out of it.
    QString makeLeft(const QString& name) const {
        const QString folder = parent() + "/" + name;
        EXPECT_TRUE(QDir().mkpath(folder + "/sub/deeper"));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        EXPECT_TRUE(test::writeFile(folder + "/" + kPrivateTempLockName, ""));
        EXPECT_TRUE(test::writeFile(folder + "/IMG_0042_photo1.jpg", "a guest's photo"));
        EXPECT_TRUE(test::writeFile(folder + "/sub/deeper/mail-1.eml", "a message"));
        EXPECT_TRUE(QFile::link(outside() + "/kept.jpg", folder + "/out.jpg"));
        EXPECT_TRUE(QFile::link(outside(), folder + "/sub/outdir"));
        return folder;
    }
    QString parent() const { return dir.path() + "/tmp"; }
    QString outside() const { return dir.path() + "/outside"; }
    // What lies outside: untouched by every sweep.
    void expectOutsideKept() const {
        EXPECT_EQ(test::readFile(outside() + "/kept.jpg"), "not the hub's");
        EXPECT_EQ(QDir(outside()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"kept.jpg"});
    }
    int sweep(const std::function<bool()>& keepGoing = {}) {
        return RemoveStalePrivateTempFolders(
            parent(), [this](const QString& t) { logged << t; }, keepGoing);
    }
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(parent()));
        ASSERT_TRUE(test::writeFile(outside() + "/kept.jpg", "not the hub's"));
    }

    QTemporaryDir dir;
    QStringList logged;
};

TEST_F(PrivateTempFolders, TheNameForm) {
    for (const char* name : {"tamsel-hub-Ab12Cd", "tamsel-hub-000000", "tamsel-hub-zzzzzz"})
        EXPECT_TRUE(IsPrivateTempFolderName(QString::fromLatin1(name))) << name;
    for (const char* name : {"tamsel-hub-Ab12C", "tamsel-hub-Ab12Cd7", "tamsel-hub-Ab-2Cd", "tamsel-hub-Ab12C\xfc",
                             "tamsel-test-Ab12Cd", "Tamsel-hub-Ab12Cd", "tamsel-hub-Ab12Cd.away", "tamsel-hub-", ""})
        EXPECT_FALSE(IsPrivateTempFolderName(QString::fromLatin1(name))) << name;
}

// This process's folder: of the name form, owner-only, its lock file held by this process.
TEST_F(PrivateTempFolders, TheProcessHoldsItsOwnFolder) {
    const TempPathAt at(parent());
    const QString own = PrivateTempFolder();
    ASSERT_FALSE(own.isEmpty());
    EXPECT_EQ(QFileInfo(own).absolutePath(), parent());
    EXPECT_TRUE(IsPrivateTempFolderName(QFileInfo(own).fileName()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    const int fd = ::open(QFile::encodeName(own + "/" + kPrivateTempLockName).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the lock is held";
    ::close(fd);
    EXPECT_EQ(PrivateTempFolder(), own);

    // Gone (a cleaner of the system's temporary folder): made anew, and held again.
    ASSERT_TRUE(QDir(own).removeRecursively());
    const QString again = PrivateTempFolder();
    ASSERT_FALSE(again.isEmpty());
    EXPECT_NE(again, own);
    EXPECT_EQ(sweep(), 0);
    EXPECT_TRUE(QFileInfo(again).isDir());
}

// A folder left by an ended run is removed whole, without following its links; folders in use
// (by another process, by this one) stay, and so do links, other names, folders without the
// lock file and other users' folders.
TEST_F(PrivateTempFolders, AStartRemovesOnlyWhatEndedRunsLeft) {
    const TempPathAt at(parent());
    const QString own = PrivateTempFolder();
    ASSERT_FALSE(own.isEmpty());
    ASSERT_TRUE(test::writeFile(own + "/IMG_7_photo1.jpg", "in use"));

    const QString left = makeLeft("tamsel-hub-Ab12Cd");
    const QString held = makeLeft("tamsel-hub-000000");
    LockHoldingProcess holder(held + "/" + kPrivateTempLockName);
    ASSERT_TRUE(holder.holding());

    QStringList staying;
    // A link of the name form to a left folder: neither the link nor the folder goes.
    QDir().mkpath(dir.path() + "/elsewhere");
    const QString linkedTo = dir.path() + "/elsewhere/tamsel-hub-Tgt001";
    ASSERT_TRUE(QDir().rename(makeLeft("tamsel-hub-Tgt001"), linkedTo));
    ASSERT_TRUE(QFile::link(linkedTo, parent() + "/tamsel-hub-Zz99zz"));
    staying << "tamsel-hub-Zz99zz";
    for (const char* other : {"tamsel-hub-Ab12C", "tamsel-hub-Ab12Cd7", "tamsel-test-Ab12Cd", "Tamsel-hub-Ab12Cd",
                              "tamsel-hub-Ab12Cd.away"})
        staying << QFileInfo(makeLeft(other)).fileName();
    // No lock file: a folder still being made, or one of a hub before the lock.
    const QString unlocked = makeLeft("tamsel-hub-noLck1");
    ASSERT_TRUE(QFile::remove(unlocked + "/" + kPrivateTempLockName));
    staying << "tamsel-hub-noLck1";
    // The lock file is a link, or not a regular file.
    const QString linkLock = makeLeft("tamsel-hub-lnkLk1");
    ASSERT_TRUE(QFile::remove(linkLock + "/" + kPrivateTempLockName));
    ASSERT_TRUE(QFile::link(outside() + "/kept.jpg", linkLock + "/" + kPrivateTempLockName));
    const QString dirLock = makeLeft("tamsel-hub-dirLk1");
    ASSERT_TRUE(QFile::remove(dirLock + "/" + kPrivateTempLockName));
    ASSERT_TRUE(QDir().mkpath(dirLock + "/" + kPrivateTempLockName));
    staying << "tamsel-hub-lnkLk1"
            << "tamsel-hub-dirLk1";
    // A file of the name form.
    ASSERT_TRUE(test::writeFile(parent() + "/tamsel-hub-plain1", "a file"));
    staying << "tamsel-hub-plain1";
    // Another user's folder (only the superuser can make one).
    if (::geteuid() == 0) {
        const QString others = makeLeft("tamsel-hub-other1");
        for (const QString& path : {others, others + "/" + kPrivateTempLockName})
            ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        staying << "tamsel-hub-other1";
    }

    EXPECT_EQ(sweep(), 1);
    EXPECT_EQ(logged, QStringList{"Removed 1 temporary folders left by earlier runs in " + parent()});
    EXPECT_FALSE(QFileInfo::exists(left));
    QStringList expected = staying;
    expected << QFileInfo(held).fileName() << QFileInfo(own).fileName();
    expected.sort();
    QStringList found = QDir(parent()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    found.sort();
    EXPECT_EQ(found, expected);
    EXPECT_EQ(test::readFile(held + "/IMG_0042_photo1.jpg"), "a guest's photo");
    EXPECT_EQ(test::readFile(own + "/IMG_7_photo1.jpg"), "in use");
    EXPECT_EQ(test::readFile(linkedTo + "/IMG_0042_photo1.jpg"), "a guest's photo");
    expectOutsideKept();

    // The other process has ended: its folder goes at the next start.
    holder.release();
    logged.clear();
    EXPECT_EQ(sweep(), 1);
    EXPECT_FALSE(QFileInfo::exists(held));
    EXPECT_TRUE(QFileInfo(own).isDir());
    expectOutsideKept();

    // A sweep told to stop leaves the rest.
    const QString later = makeLeft("tamsel-hub-Later1");
    logged.clear();
    EXPECT_EQ(sweep([] { return false; }), 0);
    EXPECT_TRUE(QFileInfo(later).isDir());
    EXPECT_TRUE(logged.isEmpty());
}

// A file the sweep cannot remove: one line names the folder, what is left keeps its lock file,
// and a later start removes the rest.
TEST_F(PrivateTempFolders, AFolderNotRemovedWholeIsLoggedAndTriedAgain) {
    const QString left = makeLeft("tamsel-hub-Stuck1");
    const QString stuck = left + "/sub/deeper/mail-1.eml";
    // Immutable (the superuser on a file system that has the flag), else a folder without write
    // permission (anyone else).
    const QByteArray stuckName = QFile::encodeName(stuck);
    const int fd = ::open(stuckName.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int flags = 0;
    const bool immutable = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                           (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    const QByteArray deeper = QFile::encodeName(left + "/sub/deeper");
    if (!immutable) ::chmod(deeper.constData(), 0500);
    const auto undo = [&] {
        if (immutable) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        } else {
            ::chmod(deeper.constData(), 0700);
        }
    };
    if (!immutable && ::geteuid() == 0) {
        undo();
        ::close(fd);
        GTEST_SKIP() << "no file here is kept from the superuser";
    }

    EXPECT_EQ(sweep(), 0);
    EXPECT_EQ(logged, QStringList{"Unable to remove the temporary folder of an earlier run: " + left});
    EXPECT_TRUE(QFileInfo::exists(left + "/" + kPrivateTempLockName));
    EXPECT_TRUE(QFileInfo::exists(stuck));
    EXPECT_FALSE(QFileInfo::exists(left + "/IMG_0042_photo1.jpg"));
    expectOutsideKept();

    undo();
    ::close(fd);
    logged.clear();
    EXPECT_EQ(sweep(), 1);
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_EQ(logged, QStringList{"Removed 1 temporary folders left by earlier runs in " + parent()});
    expectOutsideKept();
}

}  // namespace
