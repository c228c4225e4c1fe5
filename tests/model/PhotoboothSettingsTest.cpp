/*
 * Checks how the photo booth settings object is written, read, copied and compared. It covers the
 * default file against a stored file byte for byte and a change-one-member round trip driven by
 * ForEachSettingsField and Perturb. It also covers section order, text sanitizing, numbers under a
 * decimal-comma locale, clamps in writer and reader, failed loads that leave the object untouched,
 * and reset rules when a section is present. Further tests cover the Bluetooth command map, the
 * partial export modes, email token lookup, replacing files in one step, and keeping paths inside
 * the profile folder. The fixture pins the global program version and resets the global email
 * template, which the constructor reads, before and after each test.
 */
#include "editor/model/EmailTemplate.h"
#include "editor/model/PhotoboothSettings.h"
#include "editor/model/ProgramVersion.h"
#include "tests/model/SettingsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <QDir>
#include <QFile>
#include <QSet>
#include <clocale>
#include <cmath>
#include <csignal>
#include <limits>
#include <vector>

using namespace tamsel;
using namespace tamsel::editor;
using tamsel::test::Perturb;

namespace {

// Each test starts with a known program version, which ends up in the file's version attribute,
// and with an empty email template.
class Settings : public ::testing::Test {
protected:
    // The constructor takes its email defaults from theEmailTemplate, so a template left by one
    // test would change defaults in the next.
    void SetUp() override {
        programVersion = QStringLiteral("3.7");
        theEmailTemplate = CEmailTemplateSettings();
    }
    // Also reset afterwards so tests in other suites never see a template set here.
    void TearDown() override { theEmailTemplate = CEmailTemplateSettings(); }

    // Writes the settings in the given mode and returns the document's bytes, the form compared
    // with the stored file.
    static QByteArray save(CPhotoboothSettings& s, int mode = SettingsXmlFull) {
        pugi::xml_document doc;
        s.SaveXml(doc, mode);
        return XmlDocumentBytes(doc);
    }
    static CPhotoboothSettings load(const QByteArray& xml) {
        CPhotoboothSettings s;
        loadInto(s, xml);
        return s;
    }
    // ASSERT_TRUE in a void helper returns only from the helper: on a parse failure LoadXml is
    // skipped, the test is marked failed and the caller continues.
    static void loadInto(CPhotoboothSettings& s, const QByteArray& xml) {
        pugi::xml_document doc;
        ASSERT_TRUE(ParseXmlDocument(xml, doc)) << xml.constData();
        s.LoadXml(doc.document_element());
    }
    // LoadXml reports a rejected file by throwing a QString; this returns that message, or an
    // empty string when nothing was thrown.
    static QString loadError(CPhotoboothSettings& s, const QByteArray& xml) {
        pugi::xml_document doc;
        EXPECT_TRUE(ParseXmlDocument(xml, doc));
        try {
            s.LoadXml(doc.document_element());
        } catch (const QString& text) {
            return text;
        }
        return {};
    }
    // The stored default file lives in the source tree, not in the test home.
    static QString goldenPath() { return test::sourceDir() + QStringLiteral("/tests/model/data/default_settings.xml"); }
};

}  // namespace

// ---- defaults -------------------------------------------------------------------------------

TEST_F(Settings, DefaultFileMatchesGoldenByteForByte) {
    // Any change in default values, key order, number format or spacing fails this test.
    CPhotoboothSettings s;
    const QByteArray actual = save(s);
    const QByteArray golden = test::readFile(goldenPath());
    // On a mismatch the actual bytes are kept in a file so they can be compared with the stored
    // one.
    if (actual != golden) {
        // TAMSEL_GOLDEN_OUT keeps the actual file outside the temporary home for review.
        const QString out = qEnvironmentVariable("TAMSEL_GOLDEN_OUT",
                                                 test::testHome() + QStringLiteral("/default_settings.actual.xml"));
        test::writeFile(out, actual);
        FAIL() << "default settings.xml differs from the golden file; actual written to " << out.toStdString();
    }
}

TEST_F(Settings, InMemoryDefaultsThatTheFileCannotShow) {
    // These values either have no key in the file or are written in a rounded or other form.
    CPhotoboothSettings s;
    // 2/3 is stored in memory, while the file carries only six digits of it.
    EXPECT_EQ(s.videoPresetEffectStart, 2.0 / 3.0);
    EXPECT_EQ(s.videoPresetEffectStartInSecs, -1);
    EXPECT_EQ(s.videoPlaybackSpeed, 2);
    EXPECT_EQ(s.videoLoops, 1);
    EXPECT_FALSE(s.printAsDoubleStrip);
    EXPECT_TRUE(s.bluetooth_commands.isEmpty());
    EXPECT_TRUE(s.print_layout.isEmpty());
    EXPECT_TRUE(s.print_captions.isEmpty());
    EXPECT_TRUE(s.print_QR_codes.isEmpty());
    EXPECT_TRUE(s.touch_screen_settings.isEmpty());
    EXPECT_TRUE(s.videoEditList.isEmpty());
    EXPECT_TRUE(s.gifCaptions.isEmpty());
    EXPECT_TRUE(s.slideshowCaptions.isEmpty());
    EXPECT_TRUE(s.slideshowCustomLayout.layers.isEmpty());
    EXPECT_EQ(s.duplexPrinting, 0);
    EXPECT_EQ(s.screenAspectRatio, 0);
    EXPECT_EQ(s.photoPostprocessingMaxSize, 0);
    EXPECT_EQ(s.statusLabelColor, (CGColor{1, 1, 0, 1}));
    EXPECT_EQ(s.galleryHighlightColor, (CGColor{1, 0, 0, 1}));
    EXPECT_EQ(s.removeBgBackgroundColor, (CGColor{1, 1, 1, 0.2}));
    EXPECT_TRUE(s.settingsPath.isEmpty());
    EXPECT_FALSE(s.landscape);
    EXPECT_EQ(s.slideshowCustomLayout.w, 1280);
    EXPECT_EQ(s.slideshowCustomLayout.h, 720);
    EXPECT_EQ(s.slideshowCustomLayout.duration, 5);
}

TEST_F(Settings, SimpleEmailDefaultsFromBuiltInPage) {
    // With an empty template, the message comes from the built-in page, which begins with a
    // newline.
    CPhotoboothSettings s;
    EXPECT_EQ(s.simpleEmailMsg, CPhotoboothSettings::BuiltInSimpleEmailHtml());
    EXPECT_TRUE(s.simpleEmailMsg.startsWith(QLatin1Char('\n')));
    for (const char* token : {"{{logo}}", "{{main_text}}", "{{facebook}}", "{{instagram}}", "{{twitter}}",
                              "{{website}}", "{{email}}", "{{footer_prefix}}", "{image}"})
        EXPECT_TRUE(s.simpleEmailMsg.contains(QString::fromLatin1(token))) << token;
    // Ten insertions in a fixed order, starting with the logo and ending with the main text.
    ASSERT_EQ(s.simple_email_insertions.size(), 10);
    const char* order[] = {"{{logo}}",  "{{facebook}}",      "{{instagram}}",  "{{twitter}}",         "{{website}}",
                           "{{email}}", "{{footer_prefix}}", "{{footer_url}}", "{{footer_url_text}}", "{{main_text}}"};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(s.simple_email_insertions[i].token, QString::fromLatin1(order[i]));
    EXPECT_EQ(s.simple_email_insertions[0].text,
              QStringLiteral("<div class=\"text-center\"><img src=\"{{logo}}\" width=\"20%\"></div>"));
    EXPECT_EQ(s.GetSimpleEmailTokenValue(QStringLiteral("{{footer_prefix}}")), QStringLiteral("Powered by"));
    EXPECT_EQ(s.GetSimpleEmailTokenValue(QStringLiteral("{{footer_url_text}}")),
              QStringLiteral("Your Photo Didav Company"));
    EXPECT_EQ(s.simpleEmailSubject, QStringLiteral("Your photos taken with Tamsel Didav"));
    EXPECT_EQ(s.simpleTextMsg, QStringLiteral("Your photos taken with Tamsel Didav"));
}

TEST_F(Settings, SimpleEmailDefaultsFromTemplate) {
    // Only the logo insertion is given, so the other tokens keep empty text but their default
    // values.
    theEmailTemplate.msgHTML = QStringLiteral("<html>{{logo}}</html>");
    theEmailTemplate.insertions.insert(QStringLiteral("{{logo}}"), QStringLiteral("<img src=\"{{logo}}\">"));
    CPhotoboothSettings s;
    EXPECT_EQ(s.simpleEmailMsg, QStringLiteral("<html>{{logo}}</html>"));
    ASSERT_EQ(s.simple_email_insertions.size(), 10);
    EXPECT_EQ(s.simple_email_insertions[0].text, QStringLiteral("<img src=\"{{logo}}\">"));
    const int twitter = s.FindSimpleEmailToken(QStringLiteral("{{twitter}}"));
    ASSERT_GE(twitter, 0);
    // twitter has no insertion in the template, so its text is empty while its value is still
    // filled in.
    EXPECT_TRUE(s.simple_email_insertions[twitter].text.isEmpty());
    EXPECT_EQ(s.simple_email_insertions[twitter].value, QStringLiteral("https://twitter.com"));
}

TEST_F(Settings, StateNames) {
    // 45 names, all different; the first, the last and a few in between are pinned by index.
    ASSERT_EQ(DidavStateNames.size(), 45);
    EXPECT_EQ(DidavStateNames.first(), QStringLiteral("Startup"));
    EXPECT_EQ(DidavStateNames[1], QStringLiteral("App settings"));
    EXPECT_EQ(DidavStateNames[14], QStringLiteral("stillsShareInfo"));
    EXPECT_EQ(DidavStateNames[36], QStringLiteral("sending"));
    EXPECT_EQ(DidavStateNames.last(), QStringLiteral("menu4"));
    EXPECT_EQ(QSet<QString>(DidavStateNames.begin(), DidavStateNames.end()).size(), 45);
    int withSpace = 0;
    for (const QString& n : DidavStateNames) withSpace += n.contains(QLatin1Char(' '));
    // Exactly two names contain a space, which matters for the Bluetooth keys written as element
    // names.
    EXPECT_EQ(withSpace, 2);
}

// ---- write and read back --------------------------------------------------------------------

TEST_F(Settings, DefaultRoundTripLosesOnlyTheSixDigitFraction) {
    // The default object read back differs only in videoPresetEffectStart: 2/3 is written with six
    // digits and reads as 0.666667.
    CPhotoboothSettings s;
    CPhotoboothSettings back = load(save(s));
    EXPECT_FALSE(back.IsEqual(s));
    // After putting the exact value back, IsEqual shows every other default survives the file.
    EXPECT_EQ(back.videoPresetEffectStart, 0.666667);
    back.videoPresetEffectStart = s.videoPresetEffectStart;
    EXPECT_TRUE(back.IsEqual(s));
}

TEST_F(Settings, EveryMemberIsWrittenOnceAndReadBack) {
    // Changes one member at a time; the change must be in the file and come back on reading.
    CPhotoboothSettings probe;
    // The visitor lists every field with its key and flags; the value and third argument are not
    // used here.
    std::vector<SettingsFieldInfo> fields;
    ForEachSettingsField(probe, [&](const SettingsFieldInfo& info, auto&, auto) { fields.push_back(info); });
    // A lower bound so that a visitor that lists too few fields is noticed.
    EXPECT_GE(fields.size(), 280u);
    for (const SettingsFieldInfo& info : fields) {
        CPhotoboothSettings changed;
        CPhotoboothSettings reference;
        // Both objects are walked in the same order, and only the field with this key is perturbed
        // in changed.
        ForEachSettingsFieldPair(changed, reference, [&](const SettingsFieldInfo& i2, auto& c, auto& r) {
            if (qstrcmp(i2.key, info.key) != 0) return;
            Perturb(i2, c);
            EXPECT_FALSE(c == r) << info.key << ": change not visible";
        });
        EXPECT_FALSE(changed.IsEqual(reference)) << info.key << ": comparison misses the member";
        CPhotoboothSettings copy(changed);
        EXPECT_TRUE(copy.IsEqual(changed)) << info.key;
        CPhotoboothSettings assigned;
        assigned = changed;
        EXPECT_TRUE(assigned.IsEqual(changed)) << info.key;

        // Each member must be seen by IsEqual, carried by copy and assignment, written exactly
        // once and read back.
        const QByteArray xml = save(changed);
        pugi::xml_document doc;
        ASSERT_TRUE(ParseXmlDocument(xml, doc));
        // "//key" finds matching elements at any depth, so a key written in two sections counts
        // twice.
        const std::string xpath = std::string("//") + info.key;
        const int count = static_cast<int>(doc.select_nodes(xpath.c_str()).size());
        // A read-only member must not appear in the file at all.
        EXPECT_EQ(count, (info.flags & sf::ReadOnly) ? 0 : 1) << info.key;

        // A read-only member is not read from the file, so the object read back equals the
        // unchanged reference.
        CPhotoboothSettings back = load(xml);
        back.videoPresetEffectStart = changed.videoPresetEffectStart;  // six digits in the file
        if (info.flags & sf::ReadOnly) {
            EXPECT_TRUE(back.IsEqual(reference)) << info.key;
        } else {
            ForEachSettingsFieldPair(back, changed, [&](const SettingsFieldInfo& i2, auto& b, auto& c) {
                if (qstrcmp(i2.key, info.key) == 0) {
                    EXPECT_TRUE(b == c) << info.key << ": not read back";
                }
            });
            EXPECT_TRUE(back.IsEqual(changed)) << info.key;
        }
    }
}

TEST_F(Settings, FileOrderOfSections) {
    // Fixes the order of the ten sections under the root and a few key positions inside them.
    CPhotoboothSettings s;
    pugi::xml_document doc;
    s.SaveXml(doc, SettingsXmlFull);
    QStringList tags;
    // ElementTag gives each child's tag as a QString.
    for (pugi::xml_node c = doc.document_element().first_child(); c; c = c.next_sibling()) tags << ElementTag(c);
    EXPECT_EQ(tags, (QStringList{"photo_settings", "print_layout", "print_captions", "print_QR_codes",
                                 "general_settings", "simple_sharing", "gif_settings", "video_settings",
                                 "gallery_settings", "bluetooth_commands"}));
    pugi::xml_node photo = doc.document_element().child("photo_settings");
    EXPECT_STREQ(photo.first_child().name(), "numberOfPhotos");
    EXPECT_STREQ(photo.last_child().name(), "slideshowCaptions");
    EXPECT_STREQ(doc.document_element().child("general_settings").last_child().name(), "touch_screen_settings");
    EXPECT_STREQ(doc.document_element().child("gif_settings").last_child().name(), "gifCaptions");
    // slideshowCustomLayout directly follows photoPostprocessingMaxSize, and videoEditList follows
    // customVideoEditList.
    EXPECT_STREQ(photo.child("slideshowCustomLayout").previous_sibling().name(), "photoPostprocessingMaxSize");
    EXPECT_STREQ(doc.document_element().child("video_settings").child("videoEditList").previous_sibling().name(),
                 "customVideoEditList");
}

TEST_F(Settings, TextsAreSanitizedExceptTheRawKeys) {
    // The control character BEL cannot be stored in XML 1.0, which shows how each kind of text
    // handles it.
    CPhotoboothSettings s;
    const QString bell = QStringLiteral("a") + QChar(7) + QStringLiteral("b");
    // Ordinary texts, such as printerId and the Bluetooth command values, come back with the
    // character replaced by '?'.
    s.printerId = bell;
    s.qrProcessing = bell;
    s.photoPostprocessingPassword = bell;
    s.bluetooth_commands.insert(QStringLiteral("Startup"), bell);
    s.touch_screen_settings.append(CTouchscreenAction(CGRect(), bell));
    CPhotoboothSettings back = load(save(s));
    EXPECT_EQ(back.printerId, QStringLiteral("a?b"));
    // The raw keys keep their text as it is, but for characters XML cannot carry: left out.
    EXPECT_EQ(back.qrProcessing, QStringLiteral("ab"));
    EXPECT_EQ(back.photoPostprocessingPassword, QStringLiteral("ab"));
    EXPECT_EQ(back.bluetooth_commands.value(QStringLiteral("Startup")), QStringLiteral("a?b"));
    EXPECT_EQ(back.touch_screen_settings[0].action, QStringLiteral("ab"));
}

TEST_F(Settings, GoldenFileUnderADecimalCommaLocale) {
    // If no decimal-comma locale can be set, the test is skipped instead of failing.
    std::string previous;
    if (!test::UseDecimalCommaLocale(&previous)) GTEST_SKIP() << "no decimal-comma locale available";
    CPhotoboothSettings s;
    const QByteArray written = save(s);
    CPhotoboothSettings back = load(written);
    // The locale is restored before the checks so the rest of the run formats numbers as usual.
    setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(written, test::readFile(goldenPath()));
    EXPECT_EQ(back.jpegQuality, 0.95);
    EXPECT_EQ(back.videoPresetEffectStart, 0.666667);
}

TEST_F(Settings, NumbersIgnoreTheLocale) {
    // Numbers are written with a point and the shortest form: 0.5 and the default 0.4.
    CPhotoboothSettings s;
    s.jpegQuality = 0.5;
    const QByteArray xml = save(s);
    EXPECT_TRUE(xml.contains("<jpegQuality>0.5</jpegQuality>"));
    EXPECT_TRUE(xml.contains("<skinSmoothingAmount>0.4</skinSmoothingAmount>"));
}

// ---- writer clamps ----------------------------------------------------------------------------

TEST_F(Settings, WriterClampsLoopsSpeedAndColoursInTheObject) {
    // Cases give loops and speed before and after a save. Loops are clamped to 1..10 and speed to
    // 0.1..10: 0 gives 1 and 0.1, 25 and 50 give 10, and -3 gives 1. A NaN speed becomes 10.
    struct Case {
        int loops;
        double speed;
        int loopsAfter;
        double speedAfter;
    } cases[] = {
        {0, 0, 1, 0.1}, {25, 50, 10, 10}, {5, 0.5, 5, 0.5}, {-3, std::numeric_limits<double>::quiet_NaN(), 1, 10}};
    for (const Case& c : cases) {
        CPhotoboothSettings s;
        s.videoLoops = c.loops;
        s.videoPlaybackSpeed = c.speed;
        s.printBackgroundColor = CGColor{1.5, -1, 0.5, 2};
        const QByteArray xml = save(s);
        // The clamps change the object itself, not only the file; the colour is clamped to 0..1 in
        // each channel, alpha included.
        EXPECT_EQ(s.videoLoops, c.loopsAfter);
        EXPECT_EQ(s.videoPlaybackSpeed, c.speedAfter);
        EXPECT_EQ(s.printBackgroundColor, (CGColor{1, 0, 0.5, 1}));
        EXPECT_TRUE(xml.contains(QByteArray("<videoLoops>") + QByteArray::number(c.loopsAfter) + "</videoLoops>"));
    }
    // The reader clamps too.
    CPhotoboothSettings r = load(
        "<tamsel_didav version=\"3.7\"><general_settings/><video_settings><videoLoops>99</videoLoops>"
        "<videoPlaybackSpeed>0</videoPlaybackSpeed></video_settings></tamsel_didav>");
    // The reader clamps too: 99 loops read as 10 and speed 0 as 0.1. general_settings is present
    // because a file without it is rejected.
    EXPECT_EQ(r.videoLoops, 10);
    EXPECT_EQ(r.videoPlaybackSpeed, 0.1);
}

TEST_F(Settings, QRCodesAreSquaredWhenWritten) {
    // Saving squares each QR code the same way the part writer does: 10x40 becomes 25x25 and 60x30
    // becomes 60x60.
    CPhotoboothSettings s;
    CQRCode small;
    small.w = 10;
    small.h = 40;
    CQRCode big;
    big.w = 60;
    big.h = 30;
    s.print_QR_codes = {small, big};
    save(s);
    EXPECT_EQ(s.print_QR_codes[0].w, 25);
    EXPECT_EQ(s.print_QR_codes[0].h, 25);
    EXPECT_EQ(s.print_QR_codes[1].w, 60);
    EXPECT_EQ(s.print_QR_codes[1].h, 60);
}

// ---- reader rules -----------------------------------------------------------------------------

TEST_F(Settings, ErrorsLeaveTheObjectUnchanged) {
    // A root tag in the wrong letter case, a file without general_settings, and another root all
    // give the same message.
    for (const char* xml : {"<Tamsel_didav version=\"3.7\"><general_settings/></Tamsel_didav>",
                            "<tamsel_didav version=\"3.7\"><photo_settings/></tamsel_didav>", "<events/>"}) {
        CPhotoboothSettings s;
        s.numberOfPhotos = 9;
        s.bluetooth_commands.insert(QStringLiteral("Startup"), QStringLiteral("x"));
        // A copy taken before the load proves a rejected file changes no member, the Bluetooth map
        // included.
        const CPhotoboothSettings before = s;
        EXPECT_EQ(loadError(s, xml), QStringLiteral("XML file is not a photo booth settings file")) << xml;
        EXPECT_TRUE(s.IsEqual(before)) << xml;
    }
}

TEST_F(Settings, ReadersAcceptTheWholeDocument) {
    // LoadXml is given the document node itself instead of its root element and still finds the
    // keys.
    pugi::xml_document doc;
    ASSERT_TRUE(
        ParseXmlDocument("<tamsel_didav version=\"3.7\"><general_settings><menuTimeout>7</menuTimeout>"
                         "</general_settings></tamsel_didav>",
                         doc));
    CPhotoboothSettings s;
    s.LoadXml(doc);
    EXPECT_EQ(s.menuTimeout, 7);
}

TEST_F(Settings, LoadFileReportsUnparsableFiles) {
    // An unclosed element, so the file cannot be parsed at all.
    const QString path = test::testHome() + QStringLiteral("/broken_settings.xml");
    test::writeFile(path, "<tamsel_didav><general_settings>");
    CPhotoboothSettings s;
    const CPhotoboothSettings before = s;
    EXPECT_THROW(s.LoadFile(path), QString);
    EXPECT_TRUE(s.IsEqual(before));
    // Loaded a second time only to catch the message text.
    try {
        s.LoadFile(path);
    } catch (const QString& text) {
        EXPECT_EQ(text, QStringLiteral("settings file is not a valid XML file"));
    }
}

TEST_F(Settings, VersionDecidesAdvancedSharing) {
    // Cases give the version attribute, the key's text (or no key), and the expected flag.
    struct Case {
        const char* versionAttr;
        const char* value;  // nullptr: key absent
        bool expected;
    } cases[] = {
        {"", nullptr, true},  // no version: old file
        {"", "false", false},
        {" version=\"3.7\"", nullptr, false},
        {" version=\"3.7\"", "true", true},
        {" version=\"1.4.4.4\"", nullptr, false},  // that version counts as new
        {" version=\"1.4.4.3\"", nullptr, true},
        {" version=\"1.10\"", nullptr, true},  // compared as text
        {" version=\"10.0\"", nullptr, false},
    };
    for (const Case& c : cases) {
        QByteArray xml = QByteArray("<tamsel_didav") + c.versionAttr + "><general_settings>";
        if (c.value) xml += QByteArray("<advancedSharingSettings>") + c.value + "</advancedSharingSettings>";
        xml += "</general_settings></tamsel_didav>";
        CPhotoboothSettings s;
        // Starting from the opposite value ensures the load sets the flag each time.
        s.advancedSharingSettings = !c.expected;
        loadInto(s, xml);
        EXPECT_EQ(s.advancedSharingSettings, c.expected) << xml.constData();
    }
    EXPECT_EQ(CompareSettingsVersion(QString()), -1);
    EXPECT_EQ(CompareSettingsVersion(QStringLiteral("1.4.4.4")), 0);
    EXPECT_EQ(CompareSettingsVersion(QStringLiteral("1.10")), -1);
    EXPECT_EQ(CompareSettingsVersion(QStringLiteral("10.0")), 1);
    EXPECT_EQ(CompareSettingsVersion(QStringLiteral("3.7")), 1);
}

TEST_F(Settings, MembersResetBeforeLookupWhenTheirSectionIsPresent) {
    // Every member changed first; then a file whose sections are present but empty.
    CPhotoboothSettings s;
    // Every member is perturbed first so that any reset is visible.
    ForEachSettingsField(s, [](const SettingsFieldInfo& info, auto& v, auto) { Perturb(info, v); });
    const CPhotoboothSettings changed = s;
    // The four sections are present but empty, so each member either resets or keeps its perturbed
    // value.
    loadInto(s,
             "<tamsel_didav version=\"3.7\"><general_settings/><photo_settings/><gif_settings/>"
             "<video_settings/></tamsel_didav>");
    CPhotoboothSettings defaults;
    // The members reset to a fixed value, as the file format defines them.
    EXPECT_EQ(s.extCameraAFFailRetries, 3);
    EXPECT_EQ(s.extCameraAFFailScreenTimeout, 10);
    EXPECT_EQ(s.startupMode, QStringLiteral("photos"));
    EXPECT_EQ(s.screenAspectRatio, 0);
    EXPECT_FALSE(s.advancedSharingSettings);
    EXPECT_EQ(s.mirrorStyle, QStringLiteral("off"));
    EXPECT_FALSE(s.skinSmoothing);
    EXPECT_FALSE(s.sharpenProcessedPhotos);  // reset to false although its default is true
    EXPECT_FALSE(s.slideshowCustomLayout.enable);
    EXPECT_TRUE(s.slideshowCustomLayout.layers.isEmpty());
    EXPECT_EQ(s.slideshowCustomLayout.w, changed.slideshowCustomLayout.w);  // size and suffix kept
    EXPECT_EQ(s.slideshowCustomLayout.suffix, changed.slideshowCustomLayout.suffix);
    EXPECT_EQ(s.slideshowLoops, 1);
    EXPECT_TRUE(s.slideshowCaptions.isEmpty());
    EXPECT_FALSE(s.photoPostprocessing);
    EXPECT_TRUE(s.gifCaptions.isEmpty());
    EXPECT_EQ(s.videoFrameRate, 30);
    EXPECT_EQ(s.videoPresetEffect, QStringLiteral("none"));
    EXPECT_EQ(s.videoPresetEffectBorder, 1);
    EXPECT_EQ(s.videoPresetEffectStart, 2.0 / 3.0);
    EXPECT_EQ(s.videoPresetEffectStartInSecs, -1);
    EXPECT_EQ(s.videoPresetEffectDuration, 4);
    EXPECT_FALSE(s.videoImageStabilization);
    EXPECT_FALSE(s.videoAudioGuestbook);
    EXPECT_FALSE(s.videoSkipProcessing);
    EXPECT_TRUE(s.videoResizeToFit);
    EXPECT_TRUE(s.bluetooth_commands.isEmpty());
    EXPECT_EQ(s.duplexPrinting, 0);  // photo_settings present without the key

    // Everything else keeps its changed value.
    const QSet<QString> resetKeys = {"extCameraAFFailRetries",
                                     "extCameraAFFailScreenTimeout",
                                     "startupMode",
                                     "screenAspectRatio",
                                     "advancedSharingSettings",
                                     "mirrorStyle",
                                     "skinSmoothing",
                                     "sharpenProcessedPhotos",
                                     "slideshowCustomLayout",
                                     "slideshowLoops",
                                     "slideshowCaptions",
                                     "photoPostprocessing",
                                     "gifCaptions",
                                     "videoFrameRate",
                                     "videoPresetEffect",
                                     "videoPresetEffectBorder",
                                     "videoPresetEffectStart",
                                     "videoPresetEffectStartInSecs",
                                     "videoPresetEffectDuration",
                                     "videoImageStabilization",
                                     "videoAudioGuestbook",
                                     "videoSkipProcessing",
                                     "videoResizeToFit",
                                     "bluetooth_commands",
                                     "duplexPrinting"};
    // Copies are walked because the pair visitor takes non-const objects.
    CPhotoboothSettings loaded = s;
    CPhotoboothSettings expected = changed;
    // resetKeys must list exactly the members checked above; a member that resets without being
    // listed fails here.
    ForEachSettingsFieldPair(loaded, expected, [&](const SettingsFieldInfo& info, auto& l, auto& e) {
        if (!resetKeys.contains(QString::fromLatin1(info.key))) {
            EXPECT_TRUE(l == e) << info.key << " was reset";
        }
    });
}

TEST_F(Settings, AbsentSectionsKeepEverything) {
    // Only general_settings is present, so members of the photo, gif and video sections and the
    // print layout keep their values.
    CPhotoboothSettings s;
    s.duplexPrinting = 2;
    s.numberOfPhotos = 8;
    s.gifCaptions.append(CGifCaption());
    s.videoFrameRate = 60;
    s.print_layout.append(CPhoto());
    s.bluetooth_commands.insert(QStringLiteral("Startup"), QStringLiteral("x"));
    // A general_settings element is present because a file without it is rejected.
    loadInto(s, "<tamsel_didav version=\"3.7\"><general_settings/></tamsel_didav>");
    EXPECT_EQ(s.duplexPrinting, 2);
    EXPECT_EQ(s.numberOfPhotos, 8);
    EXPECT_EQ(s.gifCaptions.size(), 1);
    EXPECT_EQ(s.videoFrameRate, 60);
    EXPECT_EQ(s.print_layout.size(), 1);
    EXPECT_TRUE(s.bluetooth_commands.isEmpty());  // emptied on every read
}

TEST_F(Settings, DuplexAndFixedTexts) {
    // Vertical and horizontal are matched in any letter case and give 1 and 2; any other text, "1"
    // and empty included, gives 0.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"VERTICAL", 1}, {"Vertical", 1}, {"horizontal", 2}, {"none", 0}, {"1", 0}, {"", 0}};
    for (const Case& c : cases) {
        CPhotoboothSettings s = load(QByteArray("<tamsel_didav version=\"3.7\"><general_settings/><photo_settings>"
                                                "<duplexPrinting>") +
                                     c.text + "</duplexPrinting></photo_settings></tamsel_didav>");
        EXPECT_EQ(s.duplexPrinting, c.expected) << c.text;
    }
    // Empty elements fall back to "off" for the mirror style and "normal" for the blend modes; a
    // given blend mode is kept.
    CPhotoboothSettings s = load(
        "<tamsel_didav version=\"3.7\"><general_settings><mirrorStyle/></general_settings>"
        "<photo_settings><photoOverlayBlendMode/><slideshowOverlayBlendMode>screen</slideshowOverlayBlendMode>"
        "</photo_settings><gif_settings><gifOverlayBlendMode></gifOverlayBlendMode></gif_settings></tamsel_didav>");
    EXPECT_EQ(s.mirrorStyle, QStringLiteral("off"));
    EXPECT_EQ(s.photoOverlayBlendMode, QStringLiteral("normal"));
    EXPECT_EQ(s.slideshowOverlayBlendMode, QStringLiteral("screen"));
    EXPECT_EQ(s.gifOverlayBlendMode, QStringLiteral("normal"));

    // The writer gives Vertical for 1, Horizontal for 2, and "none" for 0 and for 3.
    CPhotoboothSettings w;
    for (int v : {0, 1, 2, 3}) {
        w.duplexPrinting = v;
        const QByteArray xml = save(w);
        const char* expect = v == 1   ? "<duplexPrinting>Vertical</duplexPrinting>"
                             : v == 2 ? "<duplexPrinting>Horizontal</duplexPrinting>"
                                      : "<duplexPrinting>none</duplexPrinting>";
        EXPECT_TRUE(xml.contains(expect)) << v;
    }
}

TEST_F(Settings, CustomSlideshowLayoutElement) {
    // Cases give the attributes and the expected enable, size, duration and suffix. enable takes
    // only "1". A zero or negative w or h gives 1280 by 720 for both. 640.9 is truncated to 640.
    // In these cases a missing or non-numeric duration gives 5.
    struct Case {
        const char* attrs;
        bool enable;
        double w, h;
        int duration;
        const char* suffix;
    } cases[] = {
        {"enable=\"1\" suffix=\"_a\" w=\"640\" h=\"480\" duration=\"9\"", true, 640, 480, 9, "_a"},
        {"enable=\"true\" w=\"0\" h=\"480\"", false, 1280, 720, 5, ""},
        {"enable=\"2\" w=\"640\" h=\"-1\" duration=\"-3\"", false, 1280, 720, 5, ""},
        {"w=\"640.9\" h=\"480\" duration=\"x\"", false, 640, 480, 5, ""},
    };
    for (const Case& c : cases) {
        CPhotoboothSettings s = load(QByteArray("<tamsel_didav version=\"3.7\"><general_settings/><photo_settings>"
                                                "<slideshowCustomLayout ") +
                                     c.attrs +
                                     "><animationLayer photo=\"1\"/><other/><animationLayer text=\"t\"/>"
                                     "</slideshowCustomLayout></photo_settings></tamsel_didav>");
        EXPECT_EQ(s.slideshowCustomLayout.enable, c.enable) << c.attrs;
        // w=0 with h=480 still gives 1280 by 720, so the size is taken only when both values pass.
        EXPECT_EQ(s.slideshowCustomLayout.w, c.w) << c.attrs;
        EXPECT_EQ(s.slideshowCustomLayout.h, c.h) << c.attrs;
        EXPECT_EQ(s.slideshowCustomLayout.duration, c.duration) << c.attrs;
        EXPECT_EQ(s.slideshowCustomLayout.suffix, QString::fromLatin1(c.suffix)) << c.attrs;
        EXPECT_EQ(s.slideshowCustomLayout.layers.size(), 2) << c.attrs;
    }
    // Only the size is changed, so the rest of the element shows its default attributes.
    CPhotoboothSettings w;
    w.slideshowCustomLayout.w = 640.9;
    w.slideshowCustomLayout.h = -480.7;
    // The writer truncates the size toward zero, 640.9 to 640 and -480.7 to -480, and does not
    // apply the reader's size rule.
    EXPECT_TRUE(
        save(w).contains("<slideshowCustomLayout enable=\"0\" suffix=\"\" w=\"640\" h=\"-480\" duration=\"5\" />"));
}

TEST_F(Settings, ListsSkipForeignChildrenAndKeepWhenAbsent) {
    // These two lists have no section in the file below, so they must keep their one item each.
    CPhotoboothSettings s;
    s.print_captions.append(CCaption());
    s.touch_screen_settings.append(CTouchscreenAction());
    // The caption inside print_layout and the item inside videoEditList are skipped; only matching
    // child tags are read.
    loadInto(s,
             "<tamsel_didav version=\"3.7\"><general_settings/>"
             "<print_layout><photo>1</photo><caption>x</caption><photo>logo.png</photo></print_layout>"
             "<video_settings><videoEditList><clip/><item/></videoEditList></video_settings></tamsel_didav>");
    ASSERT_EQ(s.print_layout.size(), 2);
    EXPECT_EQ(s.print_layout[1].name, QStringLiteral("logo.png"));
    EXPECT_EQ(s.print_captions.size(), 1);         // absent: kept
    EXPECT_EQ(s.touch_screen_settings.size(), 1);  // absent: kept
    EXPECT_EQ(s.videoEditList.size(), 1);

    // Several children with one key: the first counts.
    CPhotoboothSettings d = load(
        "<tamsel_didav version=\"3.7\"><general_settings/><photo_settings><numberOfPhotos>2</numberOfPhotos>"
        "<numberOfPhotos>3</numberOfPhotos><numberOfPrints>abc</numberOfPrints></photo_settings></tamsel_didav>");
    // With two numberOfPhotos elements the first is used, 2.
    EXPECT_EQ(d.numberOfPhotos, 2);
    EXPECT_EQ(d.numberOfPrints, 0);  // not a number reads 0
}

// ---- Bluetooth commands ---------------------------------------------------------------------

TEST_F(Settings, BluetoothCommandsMap) {
    // Keys become element names with spaces as underscores; values are trimmed, and a blank value
    // is not written.
    CPhotoboothSettings s;
    s.bluetooth_commands.insert(QStringLiteral("App settings"), QStringLiteral("  x1 \t"));
    s.bluetooth_commands.insert(QStringLiteral("standby"), QStringLiteral("   "));
    // The key "odd<key>&" reads back as "odd key  ": each of its three characters comes back as a
    // space, as the underscore in App_settings does.
    s.bluetooth_commands.insert(QStringLiteral("odd<key>&"), QStringLiteral("y"));
    const QByteArray xml = save(s);
    EXPECT_TRUE(xml.contains("<App_settings>x1</App_settings>")) << xml.constData();
    EXPECT_FALSE(xml.contains("standby>"));
    CPhotoboothSettings back = load(xml);  // a hostile key still gives a readable file
    EXPECT_EQ(back.bluetooth_commands.value(QStringLiteral("App settings")), QStringLiteral("x1"));
    EXPECT_FALSE(back.bluetooth_commands.contains(QStringLiteral("standby")));
    // Only two entries remain, because the blank standby command was dropped.
    EXPECT_EQ(back.bluetooth_commands.value(QStringLiteral("odd key  ")), QStringLiteral("y"));
    EXPECT_EQ(back.bluetooth_commands.size(), 2);

    // Every state name survives the element-name form.
    CPhotoboothSettings all;
    // Every state name, the two with spaces included, must come back as the same key.
    for (const QString& n : DidavStateNames) all.bluetooth_commands.insert(n, QStringLiteral("cmd ") + n);
    CPhotoboothSettings allBack = load(save(all));
    EXPECT_EQ(allBack.bluetooth_commands, all.bluetooth_commands);

    // The export of the commands (mode 2) reads back through ReadXmlStringMap.
    pugi::xml_document doc;
    all.SaveXml(doc, SettingsXmlBluetooth);
    // The Bluetooth export mode writes the map under a bluetooth_commands child of the root.
    CStringMap imported;
    ReadXmlStringMap(doc.document_element().child("bluetooth_commands"), imported);
    EXPECT_EQ(imported, all.bluetooth_commands);
}

// ---- partial exports ------------------------------------------------------------------------

TEST_F(Settings, SharingExport) {
    // Members inside and outside the sharing export are changed, so the export's reach can be
    // checked.
    CPhotoboothSettings s;
    s.shareTimeoutInSecs = 99;
    s.simpleEmailSubject = QStringLiteral("Hi");
    s.numberOfPhotos = 7;                                  // not part of the export
    s.menuTimeout = 1;                                     // general, but before the sharing keys
    s.touch_screen_settings.append(CTouchscreenAction());  // general, after them
    pugi::xml_document doc;
    // The sharing mode writes general_settings and simple_sharing; the root still carries the
    // version.
    s.SaveXml(doc, SettingsXmlSharing);
    pugi::xml_node root = doc.document_element();
    QStringList sections;
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) sections << ElementTag(c);
    EXPECT_EQ(sections, (QStringList{"general_settings", "simple_sharing"}));
    pugi::xml_node general = root.child("general_settings");
    EXPECT_STREQ(general.first_child().name(), "advancedSharingSettings");
    EXPECT_STREQ(general.last_child().name(), "textingMethod");
    int keys = 0;
    for (pugi::xml_node c = general.first_child(); c; c = c.next_sibling()) ++keys;
    // The export holds 66 general keys from advancedSharingSettings to textingMethod; menuTimeout
    // before them and touch_screen_settings after them are left out.
    EXPECT_EQ(keys, 66);
    EXPECT_STREQ(root.attribute("version").value(), "3.7");

    // The export can be read as settings because it has general_settings; only the two exported
    // changes differ from defaults.
    CPhotoboothSettings fresh;
    fresh.LoadXml(root);
    CPhotoboothSettings expected;
    expected.shareTimeoutInSecs = 99;
    expected.simpleEmailSubject = QStringLiteral("Hi");
    EXPECT_TRUE(fresh.IsEqual(expected));
}

TEST_F(Settings, SharingImportCopiesOnlySharingMembers) {
    // Every member is perturbed before the export, so the copy below shows which members travel.
    CPhotoboothSettings exported;
    ForEachSettingsField(exported, [](const SettingsFieldInfo& info, auto& v, auto) { Perturb(info, v); });
    pugi::xml_document doc;
    exported.SaveXml(doc, SettingsXmlSharing);
    CPhotoboothSettings fresh;
    fresh.LoadXml(doc.document_element());
    CPhotoboothSettings edited;
    edited.numberOfPhotos = 9;
    // Only the sharing members are copied: numberOfPhotos and the touch actions keep the edited
    // object's values.
    edited.CopySharingSettingsFrom(fresh);
    EXPECT_EQ(edited.numberOfPhotos, 9);
    // menuTimeout was not exported, so fresh held the default, and the copy did not take it.
    EXPECT_EQ(edited.menuTimeout, CPhotoboothSettings().menuTimeout);
    EXPECT_EQ(edited.textingMethod, exported.textingMethod);
    EXPECT_EQ(edited.advancedSharingSettings, exported.advancedSharingSettings);
    EXPECT_EQ(edited.emailMsgHtmlVideo, exported.emailMsgHtmlVideo);
    EXPECT_EQ(edited.simple_email_insertions, exported.simple_email_insertions);
    EXPECT_EQ(edited.simpleTextMsg, exported.simpleTextMsg);
    EXPECT_TRUE(edited.touch_screen_settings.isEmpty());
}

TEST_F(Settings, VideoEditListExportAndOtherModes) {
    // Two clips so that both the list and its order must come back.
    CPhotoboothSettings s;
    CVideoEditListItem clip;
    clip.endTime = 3;
    s.videoEditList = {clip, CVideoEditListItem()};
    pugi::xml_document doc;
    s.SaveXml(doc, SettingsXmlVideoEdit);
    pugi::xml_node video = doc.document_element().child("video_settings");
    QStringList keys;
    for (pugi::xml_node c = video.first_child(); c; c = c.next_sibling()) keys << ElementTag(c);
    EXPECT_EQ(keys, (QStringList{"videoDuration", "videoFrameRate", "videoPresetEffect", "videoPresetEffectBorder",
                                 "videoPresetEffectStart", "videoPresetEffectStartInSecs", "videoPresetEffectDuration",
                                 "customVideoEditList", "videoEditList"}));
    // The root has one child, video_settings.
    EXPECT_EQ(doc.document_element().first_child().next_sibling(), pugi::xml_node());
    CVideoEditList imported;
    for (pugi::xml_node c = video.child("videoEditList").first_child(); c; c = c.next_sibling())
        imported.append(ReadXmlVideoClip(c));
    EXPECT_EQ(imported, s.videoEditList);
    // Neither export can be read as settings (no general_settings).
    CPhotoboothSettings r;
    EXPECT_EQ(loadError(r, XmlDocumentBytes(doc)), QStringLiteral("XML file is not a photo booth settings file"));

    pugi::xml_document other;
    // An unknown mode writes only the root element with its version.
    s.SaveXml(other, 42);
    EXPECT_EQ(XmlDocumentBytes(other),
              QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<tamsel_didav version=\"3.7\" />\n"));
}

// ---- copy and compare ------------------------------------------------------------------------

TEST_F(Settings, CopyAndCompareRules) {
    // Touch actions are compared in order, so swapping two makes the objects unequal.
    CPhotoboothSettings a;
    a.touch_screen_settings = {CTouchscreenAction(CGRect(1, 1, 1, 1), QStringLiteral("a")),
                               CTouchscreenAction(CGRect(2, 2, 2, 2), QStringLiteral("b"))};
    CPhotoboothSettings b = a;
    b.touch_screen_settings.swapItemsAt(0, 1);
    EXPECT_FALSE(a.IsEqual(b));

    CPhotoboothSettings m1, m2;
    m1.bluetooth_commands.insert(QStringLiteral("menu1"), QStringLiteral("1"));
    m1.bluetooth_commands.insert(QStringLiteral("menu2"), QStringLiteral("2"));
    m2.bluetooth_commands.insert(QStringLiteral("menu2"), QStringLiteral("2"));
    m2.bluetooth_commands.insert(QStringLiteral("menu1"), QStringLiteral("1"));
    // The Bluetooth map is compared by key, so insertion order does not matter.
    EXPECT_TRUE(m1.IsEqual(m2));

    CPhotoboothSettings p1, p2;
    p2.settingsPath = QStringLiteral("/x/settings.xml");
    // The settings path and the landscape flag count in IsEqual although they are not written to
    // the file.
    EXPECT_FALSE(p1.IsEqual(p2));
    p2 = p1;
    p2.landscape = true;
    EXPECT_FALSE(p1.IsEqual(p2));

    CPhotoboothSettings g;
    CGifCaption cap;
    cap.intro = true;
    g.gifCaptions.append(cap);
    // Copying keeps GIF caption flags, and IsEqual compares them.
    CPhotoboothSettings gc(g);
    EXPECT_TRUE(gc.gifCaptions[0].intro);
    gc.gifCaptions[0].outro = true;
    EXPECT_FALSE(gc.IsEqual(g));

    CPhotoboothSettings withClips;
    withClips.videoEditList.append(CVideoEditListItem());
    // Assigning a default object clears the clip list.
    withClips = CPhotoboothSettings();
    EXPECT_TRUE(withClips.videoEditList.isEmpty());

    CPhotoboothSettings n1, n2;
    n1.jpegQuality = 0.0;
    n2.jpegQuality = -0.0;
    // The numbers compare as doubles: 0.0 equals -0.0.
    EXPECT_TRUE(n1.IsEqual(n2));
    n1.jpegQuality = n2.jpegQuality = std::numeric_limits<double>::quiet_NaN();
    // NaN never equals NaN, so an object holding one is not equal to its twin.
    EXPECT_FALSE(n1.IsEqual(n2));

    CPhotoboothSettings photo1, photo2;
    photo1.print_layout.append(CPhoto());
    photo2.print_layout.append(CPhoto());
    // colorAlpha is compared although the file does not store it.
    photo2.print_layout[0].colorAlpha = 0.5;
    EXPECT_FALSE(photo1.IsEqual(photo2));
}

TEST_F(Settings, SimpleEmailTokenOperations) {
    // Two entries share the token {{x}}, so lookups show which one wins.
    CPhotoboothSettings s;
    s.simple_email_insertions = {
        CSimpleEmailToken(QStringLiteral("{{logo}}"), QStringLiteral("a"), QStringLiteral("t")),
        CSimpleEmailToken(QStringLiteral("{{x}}"), QStringLiteral("b"), QStringLiteral("t")),
        CSimpleEmailToken(QStringLiteral("{{x}}"), QStringLiteral("c"), QStringLiteral("t"))};
    // Tokens are matched with letter case, and the first match is used.
    EXPECT_EQ(s.FindSimpleEmailToken(QStringLiteral("{{Logo}}")), -1);
    EXPECT_EQ(s.FindSimpleEmailToken(QStringLiteral("{{x}}")), 1);
    EXPECT_EQ(s.GetSimpleEmailTokenValue(QStringLiteral("{{x}}")), QStringLiteral("b"));
    EXPECT_EQ(s.GetSimpleEmailTokenValue(QStringLiteral("{{none}}")), QString());
    // Setting an unknown token appends an entry whose text is the token itself; setting it again
    // updates that entry.
    s.SetSimpleEmailTokenValue(QStringLiteral("{{website}}"), QStringLiteral("v1"));
    ASSERT_EQ(s.simple_email_insertions.size(), 4);
    EXPECT_EQ(s.simple_email_insertions[3],
              CSimpleEmailToken(QStringLiteral("{{website}}"), QStringLiteral("v1"), QStringLiteral("{{website}}")));
    s.SetSimpleEmailTokenValue(QStringLiteral("{{website}}"), QStringLiteral("v2"));
    EXPECT_EQ(s.simple_email_insertions.size(), 4);
    EXPECT_EQ(s.simple_email_insertions[3].value, QStringLiteral("v2"));
    // Only the first {{x}} entry is updated; the second keeps "c".
    s.SetSimpleEmailTokenValue(QStringLiteral("{{x}}"), QStringLiteral("z"));
    EXPECT_EQ(s.simple_email_insertions[1].value, QStringLiteral("z"));
    EXPECT_EQ(s.simple_email_insertions[2].value, QStringLiteral("c"));
}

TEST_F(Settings, FilesAreReplacedAtomically) {
    // A separate folder so the directory listing at the end sees only this test's files.
    const QString dir = test::testHome() + QStringLiteral("/profile_atomic");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/settings.xml");
    CPhotoboothSettings s;
    s.numberOfPhotos = 3;
    ASSERT_TRUE(s.SaveFile(path));
    CPhotoboothSettings back;
    back.LoadFile(path);
    EXPECT_EQ(back.numberOfPhotos, 3);
    // A disk that fills up in the middle of the write (file size limit) leaves the old file
    // whole and no temporary file behind.
    s.numberOfPhotos = 4;
    // Limits and signal handler are saved before the change and restored right after the save.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // With SIGXFSZ ignored, a write over the size limit fails with an error instead of ending the
    // process.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 4096 bytes, so a full settings file cannot be written.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    QString error;
    const bool saved = s.SaveFile(path, SettingsXmlFull, &error);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    CPhotoboothSettings still;
    still.LoadFile(path);
    EXPECT_EQ(still.numberOfPhotos, 3);
    // Hidden files are listed too, so a leftover temporary file would fail the check.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settings.xml")});
}

TEST_F(Settings, ScreenFolderStaysInsideTheProfile) {
    // The profile folder is the settings file's folder with a trailing slash; an empty
    // screenFolder gives that folder.
    CPhotoboothSettings s;
    s.settingsPath = QStringLiteral("/ev/Gala/portrait/settings.xml");
    EXPECT_EQ(s.ProfileFolder(), QStringLiteral("/ev/Gala/portrait/"));
    EXPECT_EQ(s.ScreenFolderPath(), QStringLiteral("/ev/Gala/portrait/"));
    // Backslashes in screenFolder are read as separators.
    s.screenFolder = QStringLiteral("screens\\hd");
    EXPECT_EQ(s.ScreenFolderPath(), QStringLiteral("/ev/Gala/portrait/screens/hd"));
    // A folder that leads outside the profile gives an empty path.
    s.screenFolder = QStringLiteral("../../other");
    EXPECT_EQ(s.ScreenFolderPath(), QString());
    EXPECT_EQ(s.GetProfileFilePath(QStringLiteral("logo.png")), QStringLiteral("/ev/Gala/portrait/logo.png"));
    // Parent paths, absolute paths, drive paths and an empty name all give an empty path.
    for (const char* bad : {"../logo.png", "/etc/passwd", "C:\\x.png", ""})
        EXPECT_EQ(s.GetProfileFilePath(QString::fromLatin1(bad)), QString()) << bad;
    s.settingsPath.clear();
    // Without a settings path there is no profile, so every file path is empty.
    EXPECT_EQ(s.GetProfileFilePath(QStringLiteral("logo.png")), QString());
}
