#include "platform/Trash.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

using namespace tamsel;

namespace {

// An event folder with a file, a subfolder and a link in it.
void makeEvent(const QString& folder) {
    ASSERT_TRUE(test::writeFile(folder + "/event_info.xml", "<event/>"));
    ASSERT_TRUE(test::writeFile(folder + "/portrait/settings.xml", "<tamsel_didav/>"));
    ASSERT_TRUE(QFile::link("portrait/settings.xml", folder + "/settings-link.xml"));
    ::chmod(QFile::encodeName(folder + "/portrait/settings.xml").constData(), 0640);
}

void expectEvent(const QString& folder) {
    EXPECT_EQ(test::readFile(folder + "/event_info.xml"), QByteArray("<event/>"));
    EXPECT_EQ(test::readFile(folder + "/portrait/settings.xml"), QByteArray("<tamsel_didav/>"));
    EXPECT_EQ(QFileInfo(folder + "/settings-link.xml").symLinkTarget(),
              QFileInfo(folder + "/portrait/settings.xml").absoluteFilePath());
    EXPECT_EQ(QFileInfo(folder + "/portrait/settings.xml").permissions() & 0x0777,
              QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup);
}

// The .trashinfo of an entry in a trash: its original path (as written) and deletion date.
QMap<QString, QString> trashInfo(const QString& trash, const QString& name) {
    QMap<QString, QString> m;
    const QList<QByteArray> lines = test::readFile(trash + "/info/" + name + ".trashinfo").split('\n');
    if (lines.isEmpty() || lines[0] != "[Trash Info]") return m;
    for (const QByteArray& line : lines) {
        const int eq = line.indexOf('=');
        if (eq > 0) m[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(line.mid(eq + 1));
    }
    return m;
}

dev_t deviceOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_dev;
}

}  // namespace

// The home trash is made when missing; each entry lands in files/ with its .trashinfo in info/,
// which names its original path (percent-encoded) so the file manager can restore it; a name
// already in the trash gets a number.
TEST(Trash, HomeTrashIsMadeAndNamesTheOriginalPath) {
    QTemporaryDir dir;
    const QString home = dir.path() + "/data/Trash";  // no data folder yet
    const QString events = dir.path() + "/events 2025";
    makeEvent(events + "/Party night");
    ASSERT_TRUE(test::writeFile(events + "/Other/Party night/x.txt", "x"));

    QString trashed;
    ASSERT_TRUE(moveToTrash(events + "/Party night", TrashPlaces{home, {}}, &trashed));
    EXPECT_FALSE(QFileInfo::exists(events + "/Party night"));
    EXPECT_EQ(trashed, home + "/files/Party night");
    expectEvent(trashed);
    const auto info = trashInfo(home, "Party night");
    EXPECT_EQ(QUrl::fromPercentEncoding(info.value("Path").toUtf8()), events + "/Party night");
    EXPECT_TRUE(info.value("Path").contains("%20"));
    EXPECT_TRUE(QDateTime::fromString(info.value("DeletionDate"), "yyyy-MM-ddTHH:mm:ss").isValid());
    EXPECT_EQ(QFileInfo(home).permissions() & 0x0777,
              QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);

    ASSERT_TRUE(moveToTrash(events + "/Other/Party night", TrashPlaces{home, {}}, &trashed));
    EXPECT_EQ(trashed, home + "/files/Party night.2");
    EXPECT_EQ(QUrl::fromPercentEncoding(trashInfo(home, "Party night.2").value("Path").toUtf8()),
              events + "/Other/Party night");
}

// No trash can be made: the entry stays where it is and nothing is left in any folder.
TEST(Trash, WithoutAUsableTrashTheEntryStays) {
    QTemporaryDir dir;
    ASSERT_TRUE(test::writeFile(dir.path() + "/local", "a file where the data folder would be"));
    makeEvent(dir.path() + "/events/Party");
    EXPECT_FALSE(moveToTrash(dir.path() + "/events/Party", TrashPlaces{dir.path() + "/local/share/Trash", {}}));
    expectEvent(dir.path() + "/events/Party");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"events", "local"}));
    EXPECT_FALSE(moveToTrash(dir.path() + "/events/Missing", TrashPlaces{dir.path() + "/Trash", {}}));
}

// On another file system the volume's own trash takes the entry (path relative to the volume's
// top); a shared .Trash without the sticky bit is not used. Without a usable volume trash the
// entry is copied into the home trash and then removed.
TEST(Trash, AnotherFileSystemUsesItsVolumeTrashElseACopyHome) {
    QTemporaryDir homeDir;
    QTemporaryDir volume(QStringLiteral("/dev/shm/tamsel-trash-XXXXXX"));
    if (!volume.isValid() || deviceOf(volume.path()) == deviceOf(homeDir.path()))
        GTEST_SKIP() << "no second file system to test with";
    const QString home = homeDir.path() + "/Trash";
    const QString top = volume.path();
    const QString uid = QString::number(::geteuid());
    QDir(top).mkpath(".Trash");  // no sticky bit: must not be used
    makeEvent(top + "/events/Party");

    QString trashed;
    ASSERT_TRUE(moveToTrash(top + "/events/Party", TrashPlaces{home, top}, &trashed));
    EXPECT_EQ(trashed, top + "/.Trash-" + uid + "/files/Party");
    expectEvent(trashed);
    EXPECT_EQ(trashInfo(top + "/.Trash-" + uid, "Party").value("Path"), QString("events/Party"));
    EXPECT_FALSE(QFileInfo::exists(home));
    EXPECT_TRUE(QDir(top + "/.Trash").isEmpty());

    // The volume's trash cannot be made: a copy goes to the home trash, the original goes.
    QTemporaryDir volume2(QStringLiteral("/dev/shm/tamsel-trash-XXXXXX"));
    const QString top2 = volume2.path();
    ASSERT_TRUE(test::writeFile(top2 + "/.Trash-" + uid, "not a folder"));
    makeEvent(top2 + "/events/Gala");
    ASSERT_TRUE(moveToTrash(top2 + "/events/Gala", TrashPlaces{home, top2}, &trashed));
    EXPECT_EQ(trashed, home + "/files/Gala");
    expectEvent(trashed);
    EXPECT_FALSE(QFileInfo::exists(top2 + "/events/Gala"));
    EXPECT_EQ(trashInfo(home, "Gala").value("Path"), top2 + "/events/Gala");
}
