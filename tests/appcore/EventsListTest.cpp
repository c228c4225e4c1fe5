// The editor's events list: events.xml read and written back, the stable case-insensitive
// sort, change detection, the check of the event folders and refused files.
#include "editor/appcore/EventsList.h"

#include "editor/model/XmlHelpers.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// With several arguments, arg fills %1, %2 and %3 by number, not by position in the text, so the
// description lands in <description> though %3 comes first.
QByteArray referenceEntry(const QString& title, const QString& folder, const QString& description = {}) {
    return QStringLiteral(
               "<event id=\"x\"><title>%1</title><description>%3</description>"
               "<eventVonuGalleryId/><event_info>%2/event_info.xml</event_info></event>")
        .arg(title, folder, description)
        .toUtf8();
}

QByteArray eventsXml(const QByteArray& entries) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<tamsel_didav version=\"1.0\"><events>" + entries +
           "</events></tamsel_didav>\n";
}

class EventsListTest : public ::testing::Test {
protected:
    // The root keeps a trailing slash because EventsList::eventsRoot is compared against it in
    // that form.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + QStringLiteral("/");
        path = root + QStringLiteral("events.xml");
    }
    void folder(const QString& name) { QDir(root).mkpath(name); }
    QStringList titles(const QList<CEventInfo>& events) const {
        QStringList out;
        for (const CEventInfo& e : events) out << e.title;
        return out;
    }
    QTemporaryDir dir;
    QString root, path;
};

}  // namespace

TEST(EventsListSort, CaseInsensitiveAndStable) {
    QList<CEventInfo> events;
    for (const char* t : {"Zoo", "party", "apple", "Party", "PARTY", "banana"}) {
        CEventInfo e;
        e.title = QString::fromLatin1(t);
        // The description holds the original index, so the expected order shows stability: the
        // three spellings of party keep 1, 3, 4.
        e.description = QString::number(events.size());  // original position
        events.append(e);
    }
    EventsList::SortEventsByTitle(events);
    QStringList got;
    for (const CEventInfo& e : events) got << e.title + QLatin1Char('#') + e.description;
    // Case is ignored, so "apple" < "banana" < "party" < "Zoo", and titles equal apart from case
    // keep their input order.
    EXPECT_EQ(got, (QStringList{"apple#2", "banana#5", "party#1", "Party#3", "PARTY#4", "Zoo#0"}));
}

TEST(EventsListRows, TitleAloneOrWithDescription) {
    CEventInfo e;
    e.title = QStringLiteral("Gala");
    EXPECT_EQ(EventsList::RowText(e), QStringLiteral("Gala"));
    e.description = QStringLiteral("June 3");
    // With a description, the row reads "title - description".
    EXPECT_EQ(EventsList::RowText(e), QStringLiteral("Gala - June 3"));
}

TEST_F(EventsListTest, UnsortedFileLoadsSortedAndShowsAsChanged) {
    folder(QStringLiteral("B"));
    folder(QStringLiteral("A"));
    ASSERT_TRUE(test::writeFile(path, eventsXml(referenceEntry("B", "B") + referenceEntry("A", "A", "first"))));
    EventsList list;
    const auto r = list.Load(path);
    ASSERT_TRUE(r.loaded) << r.error.toStdString();
    EXPECT_TRUE(r.folderMessages.isEmpty());
    EXPECT_EQ(titles(list.currentEvents), (QStringList{"A", "B"}));
    // savedEvents keeps the file's order while currentEvents is sorted, and that difference alone
    // makes the list count as modified right after loading.
    EXPECT_EQ(titles(list.savedEvents), (QStringList{"B", "A"}));  // as read
    EXPECT_TRUE(list.IsEventListModified());
    EXPECT_EQ(list.eventsPath, path);
    EXPECT_EQ(list.eventsRoot, root);
    EXPECT_EQ(list.currentEvents[0].folderName, QStringLiteral("A"));
    EXPECT_EQ(list.currentEvents[0].eventsRoot, root);
    // Refill returns the row texts in sorted order and fills titleMap, which maps "B" to "B" here.
    EXPECT_EQ(list.Refill(), (QStringList{"A - first", "B"}));
    EXPECT_EQ(list.titleMap.value(QStringLiteral("B")), QStringLiteral("B"));

    // Saved in title order; loading it again gives an unchanged list.
    QString error;
    // Save writes the sorted list and makes it the saved state, so the list is no longer modified.
    ASSERT_TRUE(list.Save(&error)) << error.toStdString();
    EXPECT_FALSE(list.IsEventListModified());
    const QByteArray saved = test::readFile(path);
    EXPECT_LT(saved.indexOf("<title>A</title>"), saved.indexOf("<title>B</title>"));
    EXPECT_TRUE(saved.contains("<event_info>A/event_info.xml</event_info>"));
    EventsList again;
    ASSERT_TRUE(again.Load(path).loaded);
    EXPECT_FALSE(again.IsEventListModified());
    EXPECT_EQ(titles(again.currentEvents), (QStringList{"A", "B"}));
    EXPECT_EQ(again.currentEvents[1].folderName, QStringLiteral("B"));
}

TEST_F(EventsListTest, FolderCaseIsCorrectedAndMissingFoldersReported) {
    folder(QStringLiteral("gala"));
    folder(QStringLiteral("Both"));
    // "Both" and "both" both exist, so the entry's exact spelling is chosen without a warning.
    // "Gala" only matches "gala" when case is ignored, so it is renamed with a warning.
    folder(QStringLiteral("both"));
    ASSERT_TRUE(test::writeFile(path, eventsXml(referenceEntry("Gala", "Gala") + referenceEntry("Both", "both") +
                                                referenceEntry("Lost", "Lost"))));
    EventsList list;
    const auto r = list.Load(path);
    ASSERT_TRUE(r.loaded);
    // The messages are joined by newlines in sorted event order, and a missing folder is an error
    // that still keeps its entry.
    EXPECT_EQ(r.folderMessages, QStringLiteral("WARNING: Event 'Gala' subfolder updated (upper/lower case mismatch)\n"
                                               "ERROR: Event 'Lost' subfolder not found: Lost"));
    EXPECT_EQ(list.currentEvents[0].folderName, QStringLiteral("both"));  // the exact name wins
    EXPECT_EQ(list.currentEvents[1].folderName, QStringLiteral("gala"));
    EXPECT_EQ(list.currentEvents[2].folderName, QStringLiteral("Lost"));  // kept in the list
    // The case correction counts as a change to be saved.
    EXPECT_TRUE(list.IsEventListModified());
}

TEST_F(EventsListTest, OldBetaEntriesAreReadInFullAndWrittenBackInFull) {
    // An old beta entry carries all its data inline and has no event_info link, so it gets no
    // folder name.
    const QByteArray beta =
        "<event><title>Beta</title><description>old</description><eventVonuGalleryId>g1</eventVonuGalleryId>"
        "<password>AB</password><passwordHint>h</passwordHint><profiles default=\"1\" initial=\"1\">"
        "<profile id=\"1\"><landscape>Beta/l/settings.xml</landscape><portrait/></profile></profiles>"
        "<prizeMode>false</prizeMode><prizes><prize value=\"\" weighting=\"100\" maxActivations=\"0\">default prize"
        "</prize></prizes></event>";
    ASSERT_TRUE(test::writeFile(path, eventsXml(beta)));
    EventsList list;
    ASSERT_TRUE(list.Load(path).loaded);
    ASSERT_EQ(list.currentEvents.size(), 1);
    const CEventInfo e = list.currentEvents[0];
    EXPECT_TRUE(e.isOldBetaStyle);
    EXPECT_TRUE(e.folderName.isEmpty());
    EXPECT_EQ(e.eventVonuGalleryId, QStringLiteral("g1"));
    ASSERT_EQ(e.profiles.size(), 1);

    list.currentEvents[0].description = QStringLiteral("changed");
    ASSERT_TRUE(list.Save());
    EventsList again;
    ASSERT_TRUE(again.Load(path).loaded);
    ASSERT_EQ(again.currentEvents.size(), 1);
    EXPECT_TRUE(again.currentEvents[0].isOldBetaStyle);
    EXPECT_EQ(again.currentEvents[0].description, QStringLiteral("changed"));
    EXPECT_EQ(again.currentEvents[0].profiles.size(), 1);
    // Fields never edited, such as the password, come back exactly as read.
    EXPECT_EQ(again.currentEvents[0].password, QStringLiteral("AB"));
}

TEST_F(EventsListTest, RefusedFilesKeepTheLoadedList) {
    folder(QStringLiteral("A"));
    ASSERT_TRUE(test::writeFile(path, eventsXml(referenceEntry("A", "A"))));
    EventsList list;
    ASSERT_TRUE(list.Load(path).loaded);
    ASSERT_TRUE(list.Save());

    struct Case {
        const char* name;
        QByteArray content;
        QString error;
    } cases[] = {
        {"wrong.xml", "<other><events/></other>",
         QStringLiteral("Error: <tamsel_didav> tag not found\nRoot tag: other")},
        {"broken.xml", "<tamsel_didav><events>", QStringLiteral("Error loading XML file:\n%1broken.xml").arg(root)},
        {"missing.xml", QByteArray(), QStringLiteral("Error loading XML file:\n%1missing.xml").arg(root)},
    };
    for (const Case& c : cases) {
        const QString other = root + QString::fromLatin1(c.name);
        if (!c.content.isEmpty()) {
            ASSERT_TRUE(test::writeFile(other, c.content));
        }
        // A refused file leaves the path, the events and the saved state as they were.
        const auto r = list.Load(other);
        EXPECT_FALSE(r.loaded) << c.name;
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(list.eventsPath, path);
        EXPECT_EQ(titles(list.currentEvents), QStringList{"A"});
        EXPECT_FALSE(list.IsEventListModified());
    }
    // Nothing to save, so the loaded file is never replaced by an empty list.
    ASSERT_TRUE(list.Save());
    EXPECT_TRUE(test::readFile(path).contains("<title>A</title>"));

    // A file without an events element is an empty list.
    const QString bare = root + QStringLiteral("bare.xml");
    // A root without <events> loads as an empty list, and because the saved state is then empty
    // too, nothing counts as modified.
    ASSERT_TRUE(test::writeFile(bare, "<tamsel_didav version=\"2\"/>"));
    const auto r = list.Load(bare);
    EXPECT_TRUE(r.loaded);
    EXPECT_TRUE(r.folderMessages.isEmpty());
    EXPECT_TRUE(list.currentEvents.isEmpty());
    EXPECT_FALSE(list.IsEventListModified());
}

TEST_F(EventsListTest, NewFileIsEmptyAndAFailedSaveKeepsTheChange) {
    EventsList list;
    // CreateNew writes the file at once and takes the events root from its folder.
    ASSERT_TRUE(list.CreateNew(path));
    EXPECT_EQ(list.eventsRoot, root);
    const QByteArray text = test::readFile(path);
    EXPECT_TRUE(text.contains("<tamsel_didav version=")) << text.constData();
    EXPECT_TRUE(text.contains("<events")) << text.constData();

    CEventInfo e;
    e.title = QStringLiteral("New");
    e.folderName = QStringLiteral("New");
    list.currentEvents.append(e);
    EXPECT_TRUE(list.IsEventListModified());
    // Save fails for a folder that does not exist, and the change stays pending so it is not lost.
    list.eventsPath = root + QStringLiteral("no such folder/events.xml");
    QString error;
    EXPECT_FALSE(list.Save(&error));
    EXPECT_TRUE(list.IsEventListModified());
}
