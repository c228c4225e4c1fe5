// manifest.xml writing and checking.
#include "editor/sync/FolderManifest.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace tamsel;
using namespace tamsel::editor;

using tamsel::test::readFile;
using tamsel::test::writeFile;

namespace {

// Each test gets a fresh temporary folder shaped like an event's portrait folder. Its settings
// file name is in mixed case, so the listing and the manifest must keep names as written.
class ManifestTest : public ::testing::Test {
public:
    void SetUp() override {
        folder = dir.path() + QStringLiteral("/MyEvent/portrait");
        QDir().mkpath(folder);
        settings = folder + QStringLiteral("/Settings.XML");
    }
    QString file(const QString& name) const { return folder + '/' + name; }
    QStringList names() const {
        QStringList out;
        // ManifestFolderFiles returns full paths. Only the part after the last '/' is kept, so the
        // expected lists can be plain file names.
        for (const QString& p : ManifestFolderFiles(folder)) out << p.mid(p.lastIndexOf('/') + 1);
        return out;
    }
    QTemporaryDir dir;
    QString folder, settings;
};

}  // namespace

// These are the standard MD5 test digests of empty input and of "abc". A missing file and a folder
// both give an empty string rather than a digest.
TEST(FileMd5Hex, KnownDigests) {
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("empty")), "");
    writeFile(dir.filePath(QStringLiteral("abc")), "abc");
    EXPECT_EQ(FileMd5Hex(dir.filePath(QStringLiteral("empty"))), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(FileMd5Hex(dir.filePath(QStringLiteral("abc"))), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(FileMd5Hex(dir.filePath(QStringLiteral("missing"))), QString());
    EXPECT_EQ(FileMd5Hex(dir.path()), QString());
}

TEST(ManifestFolder, FolderOfAPath) {
    EXPECT_EQ(ManifestFolderOf(QStringLiteral("/e/MyEvent/portrait/settings.xml")),
              QStringLiteral("/e/MyEvent/portrait"));
    EXPECT_EQ(ManifestFolderOf(QStringLiteral("/e/MyEvent/portrait/")), QStringLiteral("/e/MyEvent/portrait"));
    // Backslashes become forward slashes and the drive letter is kept, so Windows-style settings
    // paths map to the same folder form.
    EXPECT_EQ(ManifestFolderOf(QStringLiteral("C:\\Events\\MyEvent\\portrait\\settings.xml")),
              QStringLiteral("C:/Events/MyEvent/portrait"));
}

TEST_F(ManifestTest, ListsTheServedTypesInCaseInsensitiveOrder) {
    // The files are chosen to cover every kind of filter. ".jpg" is listed while ".hidden.png" is
    // not. photo.jpeg, notes.txt and noext have no served type. manifest.xml is left out in either
    // case even though XML is served.
    for (const char* n : {"Settings.XML", "a.jpg", "B.png", ".hidden.png", "notes.txt", "manifest.xml", ".jpg",
                          "clip.MOV", "photo.jpeg", "song.mp3", "z.gif", "noext", "MANIFEST.XML"})
        writeFile(file(QString::fromLatin1(n)), n);
    // A served type inside a subfolder must not appear, so the listing covers only the folder's
    // own entries.
    writeFile(file(QStringLiteral("sub/inner.jpg")), "x");
    // A folder whose name ends in a served extension is not a file and must not be listed.
    QDir().mkpath(file(QStringLiteral("folder.png")));
    // The order ignores case, which puts '.' before letters and "B.png" between "a.jpg" and
    // "clip.MOV".
    EXPECT_EQ(names(), (QStringList{".jpg", "a.jpg", "B.png", "clip.MOV", "Settings.XML", "song.mp3", "z.gif"}));
}

TEST_F(ManifestTest, WrittenDocument) {
    writeFile(file(QStringLiteral("b.png")), "png");
    writeFile(file(QStringLiteral("A.jpg")), "abc");
    writeFile(settings, "");
    // The date and time are fixed so the written attributes can be checked exactly. Single-digit
    // fields come out zero-padded, as in "2024/03/01" and "14:05:09".
    const QDateTime when(QDate(2024, 3, 1), QTime(14, 5, 9));
    ASSERT_TRUE(WriteFolderManifest(settings, when));

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(readFile(file(QStringLiteral("manifest.xml"))).constData(),
                                size_t(readFile(file(QStringLiteral("manifest.xml"))).size())));
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "tamselsys_photobooth");
    EXPECT_STREQ(root.attribute("version").value(), "1.0");
    const pugi::xml_node m = root.child("manifest");
    // The folder attribute is always ".", and the attributes run from folder first to time last.
    EXPECT_STREQ(m.attribute("folder").value(), ".");
    EXPECT_STREQ(m.attribute("date").value(), "2024/03/01");
    EXPECT_STREQ(m.attribute("time").value(), "14:05:09");
    EXPECT_STREQ(m.first_attribute().name(), "folder");
    EXPECT_STREQ(m.last_attribute().name(), "time");
    std::vector<std::string> rows;
    // Each row joins the element text, src, md5 and the name of the first attribute. This checks
    // both values and that src comes before md5.
    for (pugi::xml_node f : m.children("file"))
        rows.push_back(std::string(f.text().get()) + "|" + f.attribute("src").value() + "|" +
                       f.attribute("md5").value() + "|" + f.first_attribute().name());
    // Rows follow the same case-insensitive order as the listing. The settings file is itself
    // listed, and because it was written empty it carries the empty-input digest.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "A.jpg|A.jpg|900150983cd24fb0d6963f7d28e17f72|src",
                        "b.png|b.png|" + FileMd5Hex(file(QStringLiteral("b.png"))).toStdString() + "|src",
                        "Settings.XML|Settings.XML|d41d8cd98f00b204e9800998ecf8427e|src"}));
    // A path written with "\" names the same folder.
    QString windowsStyle = settings;
    windowsStyle.replace('/', '\\');
    // CheckFolderManifest returns true on a mismatch. False here means the backslash path found
    // the manifest just written and it still matches.
    EXPECT_FALSE(CheckFolderManifest(windowsStyle));
}

TEST_F(ManifestTest, EmptyFolder) {
    // A path ending in '/' names the folder itself, with no settings file in it.
    ASSERT_TRUE(WriteFolderManifest(folder + '/'));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(QFile::encodeName(file(QStringLiteral("manifest.xml"))).constData()));
    EXPECT_TRUE(doc.document_element().child("manifest"));
    // The manifest element is present but has no file children, because manifest.xml never lists
    // itself.
    EXPECT_FALSE(doc.document_element().child("manifest").first_child());
    EXPECT_FALSE(CheckFolderManifest(folder + '/'));
}

TEST_F(ManifestTest, CheckAfterChanges) {
    struct Case {
        const char* name;
        std::function<void(ManifestTest&)> change;
        // The mismatch field is the value CheckFolderManifest must return after the change: true
        // means the folder no longer matches its manifest.
        bool mismatch;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](ManifestTest&) {}, false},
        {"content of a listed file", [](ManifestTest& t) { writeFile(t.file("a.jpg"), "other"); }, true},
        {"same content written again", [](ManifestTest& t) { writeFile(t.file("a.jpg"), "jpg"); }, false},
        {"listed type added", [](ManifestTest& t) { writeFile(t.file("new.gif"), "g"); }, true},
        {"other type added", [](ManifestTest& t) { writeFile(t.file("notes.txt"), "t"); }, false},
        {"hidden file added", [](ManifestTest& t) { writeFile(t.file(".thumb.png"), "t"); }, false},
        {"file in a subfolder added", [](ManifestTest& t) { writeFile(t.file("sub/x.jpg"), "t"); }, false},
        {"listed file deleted", [](ManifestTest& t) { QFile::remove(t.file("b.png")); }, true},
        {"renamed in case only", [](ManifestTest& t) { QFile::rename(t.file("b.png"), t.file("B.png")); }, true},
        {"manifest deleted", [](ManifestTest& t) { QFile::remove(t.file("manifest.xml")); }, true},
        {"manifest not XML", [](ManifestTest& t) { writeFile(t.file("manifest.xml"), "garbage"); }, true},
        {"root tag in other case",
         [](ManifestTest& t) {
             QByteArray m = readFile(t.file("manifest.xml"));
             // The root tag must match exactly. Changing only the case of its first letter makes
             // the manifest count as foreign.
             m.replace("tamselsys_photobooth", "Tamselsys_photobooth");
             writeFile(t.file("manifest.xml"), m);
         },
         true},
        {"digest in capitals",
         [](ManifestTest& t) {
             QByteArray m = readFile(t.file("manifest.xml"));
             const QByteArray md5 = FileMd5Hex(t.file("a.jpg")).toLatin1();
             // Stored digests are compared as written. The same digest in capitals counts as
             // different.
             m.replace(md5, md5.toUpper());
             writeFile(t.file("manifest.xml"), m);
         },
         true},
        {"other elements and attributes ignored",
         [](ManifestTest& t) {
             QByteArray m = readFile(t.file("manifest.xml"));
             m.replace("<manifest folder=\".\"", "<manifest folder=\"elsewhere\"");
             m.replace("</manifest>", "<note>x</note></manifest>");
             // Changing src to a name that does not exist leaves a match. The check therefore
             // takes file names from the element text, and it also ignores the folder attribute
             // and unknown elements.
             m.replace("src=\"a.jpg\"", "src=\"zzz.jpg\"");
             writeFile(t.file("manifest.xml"), m);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is rebuilt for every case so one case's change never carries into the next.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        writeFile(file(QStringLiteral("a.jpg")), "jpg");
        writeFile(file(QStringLiteral("b.png")), "png");
        writeFile(settings, "<tamsel_didav/>");
        ASSERT_TRUE(WriteFolderManifest(settings));
        // A freshly written manifest must match before the change, so a later mismatch comes from
        // the change alone.
        ASSERT_FALSE(CheckFolderManifest(settings));
        c.change(*this);
        EXPECT_EQ(CheckFolderManifest(settings), c.mismatch);
    }
}

TEST_F(ManifestTest, SaveFailureLeavesWhatWasThere) {
    writeFile(file(QStringLiteral("a.jpg")), "jpg");
    // The settings path's parent folder does not exist, so nothing can be written there.
    EXPECT_FALSE(WriteFolderManifest(dir.path() + QStringLiteral("/missing/settings.xml")));
    QDir().mkpath(file(QStringLiteral("manifest.xml")));  // something that cannot be replaced
    EXPECT_FALSE(WriteFolderManifest(settings));
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("manifest.xml"))).isDir());
    // After the failed write, no stray file whose name contains "manifest" is left beside the
    // folder.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("manifest")).isEmpty());
}
