/*
 * Tests the event model: reading one event from XML, comparing events, writing and reloading a
 * folder's event_info.xml, turning old-beta entries into folder events, and building and parsing
 * the events list. Some tests parse an XML snippet through readEvent. Others use the EventFolder
 * fixture, which gives each test an empty folder of its own under the test home and sets the
 * global programVersion that written files record. sampleEvent supplies an event with texts,
 * profiles and prizes set away from their defaults, so equality and round-trip checks see those
 * fields.
 */
#include "editor/model/EventInfo.h"
#include "editor/model/ProgramVersion.h"
#include "editor/model/XmlHelpers.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <functional>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// Reads the snippet's root element into a fresh event whose folderName is already Gala, as events
// loaded from a folder have; a snippet that does not parse fails the test inside test::parseXml.
CEventInfo readEvent(const QByteArray& eventXml) {
    auto doc = test::parseXml(eventXml);
    CEventInfo e;
    e.folderName = QStringLiteral("Gala");
    e.ReadXml(doc.document_element(), QStringLiteral("/root/"));
    return e;
}

// Gives each test an empty events root named after the test, so tests never see each other's
// files; the Gala subfolder exists beforehand because the tests write event_info.xml into it.
class EventFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = test::testHome() + QStringLiteral("/events_") +
               QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               QStringLiteral("/");
        // Removing first clears what an earlier run of the same test left, since the folder name
        // repeats between runs.
        QDir(root).removeRecursively();
        QDir().mkpath(root + QStringLiteral("Gala"));
        // Written files carry this global as the version attribute of the root tag, which the
        // expected text in WriteAndLoadRoundTrip and EmptyEventsFile spells as 3.7.
        programVersion = QStringLiteral("3.7");
    }
    // Ends in a slash, so file paths are built by plain concatenation such as root +
    // Gala/event_info.xml.
    QString root;
};

// The second profile has only a portrait path and the second prize is a default CPrize, so writing
// this event covers an empty landscape tag and the default prize attributes.
CEventInfo sampleEvent() {
    CEventInfo e;
    e.folderName = QStringLiteral("Gala");
    e.title = QStringLiteral("Party");
    e.description = QStringLiteral("2024");
    e.eventVonuGalleryId = QStringLiteral("g-1");
    e.password = QStringLiteral("A1B2");
    e.passwordHint = QStringLiteral("the usual");
    // Both values are written as the default and initial attributes of the profiles element.
    e.defaultProfile = 2;
    e.initialProfile = 1;
    CProfile p1;
    p1.id = 1;
    p1.landscape = QStringLiteral("profile 1/landscape/settings.xml");
    p1.portrait = QStringLiteral("profile 1/portrait/settings.xml");
    CProfile p2;
    p2.id = 2;
    p2.portrait = QStringLiteral("p2/settings.xml");
    e.profiles = {p1, p2};
    e.prizeMode = true;
    CPrize a;
    a.description = QStringLiteral("Mug");
    a.value = QStringLiteral("mug");
    a.weighting = 10;
    a.maxActivations = 5;
    e.prizes = {a, CPrize()};
    return e;
}

}  // namespace

// Pins the values readers and writers fall back on; a prize list that is missing or empty turns
// into one prize with exactly these values.
TEST(EventInfo, Defaults) {
    CPrize p;
    EXPECT_EQ(p.description, QStringLiteral("default prize"));
    EXPECT_TRUE(p.value.isEmpty());
    EXPECT_EQ(p.weighting, 100);
    EXPECT_EQ(p.maxActivations, 0);
    CEventInfo e;
    EXPECT_TRUE(e.profiles.isEmpty());
    EXPECT_TRUE(e.prizes.isEmpty());
    EXPECT_FALSE(e.isOldBetaStyle);
}

// GetManifestPath swaps the trailing settings.xml for manifest.xml and turns backslashes into
// slashes; a drive prefix such as C: is dropped, leaving a rooted path, and an empty path stays
// empty.
TEST(EventInfo, ManifestPath) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"profile 1/portrait/settings.xml", "profile 1/portrait/manifest.xml"},
        {"settings.xml", "manifest.xml"},
        {"", ""},
        {"C:\\ev\\p\\settings.xml", "/ev/p/manifest.xml"},
        {"a\\b/settings.xml", "a/b/manifest.xml"},
    };
    // Each failure message names the input that produced it.
    for (const Case& c : cases)
        EXPECT_EQ(CEventInfo::GetManifestPath(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The id is the lowercase hex MD5 of the title followed directly by the description.
TEST(EventInfo, EventIdIsMd5OfTitleAndDescription) {
    CEventInfo a;
    a.title = QStringLiteral("Party");
    a.description = QStringLiteral("2024");
    CEventInfo b;  // no separator between the two texts
    b.title = QStringLiteral("Party2");
    b.description = QStringLiteral("024");
    // Party plus 2024 and Party2 plus 024 both hash the bytes Party2024, so these two different
    // events share one id.
    EXPECT_EQ(a.GetEventId(), b.GetEventId());
    EXPECT_EQ(a.GetEventId(),
              QString::fromLatin1(QCryptographicHash::hash("Party2024", QCryptographicHash::Md5).toHex()));
    // With both texts empty the id is still a fixed 32-digit hash, not an empty string.
    CEventInfo empty;
    EXPECT_EQ(empty.GetEventId(), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    // A UTF-8 encoding would feed two bytes to the hash and give a different id, so this case pins
    // the byte encoding.
    CEventInfo accent;
    accent.title = QStringLiteral("é");  // one Windows-1252 byte 0xE9
    EXPECT_EQ(accent.GetEventId(),
              QString::fromLatin1(QCryptographicHash::hash("\xE9", QCryptographicHash::Md5).toHex()));
}

// Of the seven children only ids 3 and 30 survive: the profile without id, id 31, id 4 with only
// blank paths, the second id 3 and the item element are dropped, so the first of a repeated id
// wins. Kept paths are trimmed and their backslashes become slashes.
TEST(EventInfo, ProfilesAreFilteredAndNormalized) {
    CEventInfo e = readEvent(
        "<event><profiles default=\"3\" initial=\"x\">"
        "<profile><portrait>a/settings.xml</portrait></profile>"            // no id
        "<profile id=\"31\"><portrait>a/settings.xml</portrait></profile>"  // out of range
        "<profile id=\"4\"><portrait> </portrait><landscape/></profile>"    // no path
        "<profile id=\"3\"><portrait> sub\\portrait\\settings.xml </portrait></profile>"
        "<profile id=\"3\"><landscape>second/settings.xml</landscape></profile>"  // repeated id
        "<item id=\"5\"><portrait>x</portrait></item>"
        "<profile id=\"30\"><landscape>l/settings.xml</landscape></profile>"
        "</profiles></event>");
    // Order follows the document, so id 3 comes before id 30.
    ASSERT_EQ(e.profiles.size(), 2);
    EXPECT_EQ(e.profiles[0].id, 3);
    EXPECT_EQ(e.profiles[0].portrait, QStringLiteral("sub/portrait/settings.xml"));
    EXPECT_TRUE(e.profiles[0].landscape.isEmpty());
    EXPECT_EQ(e.profiles[1].id, 30);
    // default=3 is kept as read, while initial=x is not a number and reads as 0.
    EXPECT_EQ(e.defaultProfile, 3);
    EXPECT_EQ(e.initialProfile, 0);
}

// prizeMode is true only for the lowercase word after trimming; True and 1 both read as false.
TEST(EventInfo, TextsPrizesAndPrizeMode) {
    struct Case {
        const char* prizeMode;
        bool expected;
    } modes[] = {{"true", true}, {" true ", true}, {"True", false}, {"1", false}};
    for (const Case& c : modes) {
        CEventInfo e = readEvent(QByteArray("<event><prizeMode>") + c.prizeMode + "</prizeMode></event>");
        EXPECT_EQ(e.prizeMode, c.expected) << c.prizeMode;
    }

    // Title, description and password are trimmed, newlines included; children of prizes other
    // than prize are skipped, and missing prize attributes take the CPrize defaults.
    CEventInfo e = readEvent(
        "<event><title>  Gala  </title><description>\n x \n</description><password> AB </password>"
        "<prizes><prize value=\"v\" weighting=\"7\"> Mug </prize><other/><prize>Pen</prize></prizes></event>");
    EXPECT_EQ(e.title, QStringLiteral("Gala"));
    EXPECT_EQ(e.description, QStringLiteral("x"));
    EXPECT_EQ(e.password, QStringLiteral("AB"));
    ASSERT_EQ(e.prizes.size(), 2);
    EXPECT_EQ(e.prizes[0].description, QStringLiteral(" Mug "));  // prize texts are not trimmed
    EXPECT_EQ(e.prizes[0].value, QStringLiteral("v"));
    EXPECT_EQ(e.prizes[0].weighting, 7);
    // maxActivations is absent from the first prize and falls back to 0.
    EXPECT_EQ(e.prizes[0].maxActivations, 0);
    EXPECT_EQ(e.prizes[1].weighting, 100);
    EXPECT_FALSE(e.isOldBetaStyle);

    // A missing prize list, an empty one and one without prize elements all read as one default
    // prize, not as an empty list.
    for (const char* xml : {"<event/>", "<event><prizes/></event>", "<event><prizes><x/></prizes></event>"}) {
        CEventInfo d = readEvent(xml);
        ASSERT_EQ(d.prizes.size(), 1) << xml;
        EXPECT_EQ(d.prizes[0], CPrize());
    }
}

// Each change alters one member of a copy of sampleEvent, and IsEqual has to see each of them,
// including eventsRoot, folderName, letter case in the title and the order of profiles and prizes.
TEST(EventInfo, EqualityCoversEveryMemberAndOrder) {
    const CEventInfo base = sampleEvent();
    // A plain copy compares equal, so each failure in the loop below comes from its change alone.
    EXPECT_TRUE(base.IsEqual(CEventInfo(base)));
    std::vector<std::function<void(CEventInfo&)>> changes = {
        [](CEventInfo& e) { e.folderName += 'x'; },
        [](CEventInfo& e) { e.eventsRoot += 'x'; },
        [](CEventInfo& e) { e.isOldBetaStyle = true; },
        [](CEventInfo& e) { e.title = QStringLiteral("party"); },
        [](CEventInfo& e) { e.description += 'x'; },
        [](CEventInfo& e) { e.eventVonuGalleryId += 'x'; },
        [](CEventInfo& e) { e.password += 'x'; },
        [](CEventInfo& e) { e.passwordHint += 'x'; },
        [](CEventInfo& e) { e.defaultProfile++; },
        [](CEventInfo& e) { e.initialProfile++; },
        [](CEventInfo& e) { e.profiles[1].id = 5; },
        [](CEventInfo& e) { e.profiles[0].landscape += 'x'; },
        [](CEventInfo& e) { e.profiles[0].portrait += 'x'; },
        [](CEventInfo& e) { e.profiles.swapItemsAt(0, 1); },
        [](CEventInfo& e) { e.prizeMode = false; },
        [](CEventInfo& e) { e.prizes.swapItemsAt(0, 1); },
        [](CEventInfo& e) { e.prizes[0].value += 'x'; },
        [](CEventInfo& e) { e.prizes[0].weighting++; },
        [](CEventInfo& e) { e.prizes[0].maxActivations++; },
        [](CEventInfo& e) { e.prizes[0].description += 'x'; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        CEventInfo c = base;
        changes[i](c);
        // The index in the message tells which change IsEqual missed.
        EXPECT_FALSE(c.IsEqual(base)) << "change " << i;
    }
}

// SaveFile writes event_info.xml under eventsRoot plus folderName. The expected bytes pin the
// whole layout: tab indentation, the event id as an attribute, one manifest per non-empty profile
// path in landscape-then-portrait order, an empty landscape as a self-closing tag and all three
// prize attributes.
TEST_F(EventFolder, WriteAndLoadRoundTrip) {
    CEventInfo e = sampleEvent();
    e.eventsRoot = root;
    ASSERT_TRUE(e.SaveFile());
    const QByteArray text = test::readFile(root + QStringLiteral("Gala/event_info.xml"));
    EXPECT_EQ(text, QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                               "<tamsel_didav version=\"3.7\">\n"
                               "\t<event_info>\n"
                               "\t\t<event id=\"") +
                        e.GetEventId().toLatin1() +
                        "\">\n"
                        "\t\t\t<title>Party</title>\n"
                        "\t\t\t<description>2024</description>\n"
                        "\t\t\t<eventVonuGalleryId>g-1</eventVonuGalleryId>\n"
                        "\t\t\t<password>A1B2</password>\n"
                        "\t\t\t<passwordHint>the usual</passwordHint>\n"
                        "\t\t\t<manifests>\n"
                        "\t\t\t\t<manifest>profile 1/landscape/manifest.xml</manifest>\n"
                        "\t\t\t\t<manifest>profile 1/portrait/manifest.xml</manifest>\n"
                        "\t\t\t\t<manifest>p2/manifest.xml</manifest>\n"
                        "\t\t\t</manifests>\n"
                        "\t\t\t<profiles default=\"2\" initial=\"1\">\n"
                        "\t\t\t\t<profile id=\"1\">\n"
                        "\t\t\t\t\t<landscape>profile 1/landscape/settings.xml</landscape>\n"
                        "\t\t\t\t\t<portrait>profile 1/portrait/settings.xml</portrait>\n"
                        "\t\t\t\t</profile>\n"
                        "\t\t\t\t<profile id=\"2\">\n"
                        "\t\t\t\t\t<landscape />\n"
                        "\t\t\t\t\t<portrait>p2/settings.xml</portrait>\n"
                        "\t\t\t\t</profile>\n"
                        "\t\t\t</profiles>\n"
                        "\t\t\t<prizeMode>true</prizeMode>\n"
                        "\t\t\t<prizes>\n"
                        "\t\t\t\t<prize value=\"mug\" weighting=\"10\" maxActivations=\"5\">Mug</prize>\n"
                        "\t\t\t\t<prize value=\"\" weighting=\"100\" maxActivations=\"0\">default prize</prize>\n"
                        "\t\t\t</prizes>\n"
                        "\t\t</event>\n"
                        "\t</event_info>\n"
                        "</tamsel_didav>\n");

    // An event that knows only its folder name compares equal after loading, and IsEqual compares
    // eventsRoot, so LoadFile sets it from its argument.
    CEventInfo back;
    back.folderName = QStringLiteral("Gala");
    ASSERT_TRUE(back.LoadFile(root));
    EXPECT_TRUE(back.IsEqual(e));
}

// The control character in the title comes back as ? while the tab survives.
TEST_F(EventFolder, SanitizesTextsButNotPathsOrPrizes) {
    CEventInfo e = sampleEvent();
    e.eventsRoot = root;
    e.title = QStringLiteral("Pa") + QChar(7) + QStringLiteral("rty\tx");
    e.prizes[0].description = QStringLiteral("M") + QChar(1) + QStringLiteral("ug");
    ASSERT_TRUE(e.SaveFile());
    CEventInfo back;
    back.folderName = QStringLiteral("Gala");
    back.LoadFile(root);
    EXPECT_EQ(back.title, QStringLiteral("Pa?rty\tx"));
    EXPECT_EQ(back.prizes[0].description, QStringLiteral("Mug"));  // not sanitized; XML cannot carry the control
}

// SaveFile fills an empty prize list with one default prize in the object itself, not only in the
// written file.
TEST_F(EventFolder, EmptyPrizeListWritesDefaultPrize) {
    CEventInfo e = sampleEvent();
    e.eventsRoot = root;
    e.prizes.clear();
    ASSERT_TRUE(e.SaveFile());
    ASSERT_EQ(e.prizes.size(), 1);
    EXPECT_EQ(e.prizes[0], CPrize());
}

// Each bad file has to throw a QString made of a fixed message and the file's path, and leave the
// event as it was apart from eventsRoot, which the test restores since LoadFile may already have
// set it.
TEST_F(EventFolder, LoadFileErrors) {
    const QString path = root + QStringLiteral("Gala/event_info.xml");
    struct Case {
        QByteArray content;
        QString message;
    } cases[] = {
        {"<tamsel_didav><event_info>", QStringLiteral("Error loading XML file:\n")},
        {"<Tamsel_didav><event_info><event/></event_info></Tamsel_didav>",
         QStringLiteral("XML file is not a Tamsel Didav XML file:\n")},
        {"<tamsel_didav><events/></tamsel_didav>", QStringLiteral("XML file is not an event info file:\n")},
        {"<tamsel_didav><event_info/></tamsel_didav>",
         QStringLiteral("event info doesn't contain any event information:\n")},
    };
    // The four files fail at successive stages: XML that does not parse, a root tag differing only
    // in letter case, a root without event_info, and event_info without an event.
    for (const Case& c : cases) {
        test::writeFile(path, c.content);
        CEventInfo e = sampleEvent();
        const CEventInfo before = e;
        try {
            e.LoadFile(root);
            // Reached only when LoadFile returned instead of throwing.
            ADD_FAILURE() << "no error for " << c.content.constData();
        } catch (const QString& text) {
            EXPECT_EQ(text, c.message + path);
        }
        e.eventsRoot = before.eventsRoot;
        EXPECT_TRUE(e.IsEqual(before)) << "object changed by a failed load";
    }
    // With the file gone, loading throws as well.
    QFile::remove(path);
    CEventInfo e;
    e.folderName = QStringLiteral("Gala");
    EXPECT_THROW(e.LoadFile(root), QString);
}

// GetFullPath joins a profile path to eventsRoot and folderName and turns backslashes into
// slashes. It gives an empty string for an empty path and for any path that is rooted, has a drive
// prefix or climbs above the event folder, as a/../../b does after one step down.
TEST_F(EventFolder, PathsThatLeaveTheEventFolderAreRefused) {
    CEventInfo e;
    e.eventsRoot = root;
    e.folderName = QStringLiteral("Gala");
    EXPECT_EQ(e.GetFullPath(QStringLiteral("portrait/settings.xml")),
              root + QStringLiteral("Gala/portrait/settings.xml"));
    EXPECT_EQ(e.GetFullPath(QStringLiteral("portrait\\settings.xml")),
              root + QStringLiteral("Gala/portrait/settings.xml"));
    EXPECT_EQ(e.GetFullPath(QString()), QString());
    for (const char* bad : {"../other/settings.xml", "/etc/passwd", "C:/x/settings.xml", "a/../../b"})
        EXPECT_EQ(e.GetFullPath(QString::fromLatin1(bad)), QString()) << bad;

    // A folder name from events.xml that climbs out is never written to.
    e.folderName = QStringLiteral("../escaped");
    // The same check covers folderName, so the event_info.xml path is empty, SaveFile returns
    // false and LoadFile throws.
    EXPECT_EQ(e.GetEventInfoPath(), QString());
    EXPECT_FALSE(e.SaveFile());
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("../escaped/event_info.xml")));
    EXPECT_THROW(e.LoadFile(root), QString);

    // With neither eventsRoot nor folderName there is nowhere to save, and SaveFile returns false.
    CEventInfo none;
    EXPECT_FALSE(none.SaveFile());
}

// The leading Gala/ of the profile paths becomes folderName and is cut from the paths that start
// with it; a bare file name stays as it is, and the old-beta flag is cleared.
TEST(EventInfo, OldBetaStyleBecomesFolderEvent) {
    CEventInfo e;
    e.isOldBetaStyle = true;
    CProfile p;
    p.id = 1;
    p.landscape = QStringLiteral("Gala/landscape/settings.xml");
    p.portrait = QStringLiteral("Gala/portrait/settings.xml");
    CProfile bare;
    bare.id = 2;
    bare.portrait = QStringLiteral("settings.xml");
    e.profiles = {p, bare};
    e.MakeProfilePathsRelative();
    EXPECT_EQ(e.folderName, QStringLiteral("Gala"));
    EXPECT_EQ(e.profiles[0].landscape, QStringLiteral("landscape/settings.xml"));
    EXPECT_EQ(e.profiles[0].portrait, QStringLiteral("portrait/settings.xml"));
    EXPECT_EQ(e.profiles[1].portrait, QStringLiteral("settings.xml"));
    EXPECT_FALSE(e.isOldBetaStyle);

    // The copy already has the flag cleared by the call above, so its changed path is left alone.
    CEventInfo notBeta = e;
    notBeta.profiles[0].landscape = QStringLiteral("X/y.xml");
    notBeta.MakeProfilePathsRelative();  // does nothing unless old beta style
    EXPECT_EQ(notBeta.profiles[0].landscape, QStringLiteral("X/y.xml"));
}

// BuildEventsXml writes a folder event as a reference to its event_info.xml with only title and
// description, and an old-beta event without folder in full; ParseEventsXmlEntries reads both
// forms back.
TEST(EventsXml, EntryForms) {
    // Set as the fixture would, since this test does not use it.
    programVersion = QStringLiteral("3.7");
    QList<CEventInfo> events;
    CEventInfo ref = sampleEvent();
    ref.eventsRoot = QStringLiteral("/r/");
    CEventInfo beta = sampleEvent();
    // The beta entry has no folder and carries the old-beta flag.
    beta.folderName.clear();
    beta.title = QStringLiteral("Old");
    beta.isOldBetaStyle = true;
    events << ref << beta;
    pugi::xml_document doc;
    BuildEventsXml(doc, events);
    const QByteArray text = XmlDocumentBytes(doc);
    // The reference form names the folder's event_info.xml and nothing of the full description.
    EXPECT_TRUE(text.contains("<event_info>Gala/event_info.xml</event_info>")) << text.constData();
    // The reference entry comes first and has no password child.
    EXPECT_EQ(doc.child("tamsel_didav").child("events").first_child().child("password"), pugi::xml_node());

    pugi::xml_document back;
    ASSERT_TRUE(ParseXmlDocument(text, back));
    // The second argument becomes eventsRoot of the entries read, as read[1] shows.
    QList<CEventInfo> read = ParseEventsXmlEntries(back.document_element(), QStringLiteral("/r/"));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].folderName, QStringLiteral("Gala"));
    EXPECT_EQ(read[0].title, QStringLiteral("Party"));
    EXPECT_EQ(read[0].description, QStringLiteral("2024"));
    EXPECT_TRUE(read[0].eventVonuGalleryId.isEmpty());
    EXPECT_TRUE(read[0].profiles.isEmpty());
    EXPECT_FALSE(read[0].isOldBetaStyle);
    EXPECT_TRUE(read[1].isOldBetaStyle);
    EXPECT_TRUE(read[1].folderName.isEmpty());
    EXPECT_EQ(read[1].profiles, beta.profiles);
    EXPECT_EQ(read[1].prizes, beta.prizes);
    EXPECT_EQ(read[1].eventsRoot, QStringLiteral("/r/"));
}

// Entries may use any element name. A reference is trimmed and its folder is the text before its
// first slash, and a blank reference makes the entry be read in full as old-beta.
TEST(EventsXml, ReaderCases) {
    auto doc = test::parseXml(
        "<tamsel_didav><events>\n"
        "<event><title> A </title><event_info> Gala/event_info.xml </event_info></event>\n"
        "<anything><title>B</title><event_info>event_info.xml</event_info></anything>\n"
        "<event><title>C</title><event_info>  </event_info></event>\n"
        "</events></tamsel_didav>");
    QList<CEventInfo> read = ParseEventsXmlEntries(doc.document_element(), QStringLiteral("/r/"));
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0].title, QStringLiteral("A"));
    EXPECT_EQ(read[0].folderName, QStringLiteral("Gala"));
    EXPECT_EQ(read[1].folderName, QString());  // no "/" at index 1 or more
    EXPECT_FALSE(read[1].isOldBetaStyle);
    EXPECT_TRUE(read[2].isOldBetaStyle);  // empty reference: read in full
    // Read in full, the entry gets the single default prize like any event without prizes.
    ASSERT_EQ(read[2].prizes.size(), 1);

    // A correct root without an events element gives an empty list, not an error.
    auto noEvents = test::parseXml("<tamsel_didav/>");
    EXPECT_TRUE(ParseEventsXmlEntries(noEvents.document_element(), QString()).isEmpty());

    // Any other root tag throws a message that names the tag found.
    auto wrong = test::parseXml("<events/>");
    try {
        ParseEventsXmlEntries(wrong.document_element(), QString());
        ADD_FAILURE();
    } catch (const QString& text) {
        EXPECT_EQ(text, QStringLiteral("Error: <tamsel_didav> tag not found\nRoot tag: events"));
    }
    // EventsRootOf keeps the directory part with its trailing slash.
    EXPECT_EQ(EventsRootOf(QStringLiteral("/a/b/events.xml")), QStringLiteral("/a/b/"));
}

// An empty list still writes a complete file with a self-closing events element.
TEST_F(EventFolder, EmptyEventsFile) {
    QList<CEventInfo> none;
    ASSERT_TRUE(SaveEventsXml(root + QStringLiteral("events.xml"), none));
    EXPECT_EQ(test::readFile(root + QStringLiteral("events.xml")),
              QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<tamsel_didav version=\"3.7\">\n\t<events "
                         "/>\n</tamsel_didav>\n"));
}
