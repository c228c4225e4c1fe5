// The "Share" page: its controls, the e-mail and text buttons, and the sharing settings file.
#include "editor/model/ProgramVersion.h"
#include "editor/pages/EmailSettingsDialog.h"
#include "editor/pages/EmailTemplateDialog.h"
#include "editor/pages/ShareSettingsDialog.h"
#include "editor/pages/TextMsgSettingsDialog.h"
#include "editor/shared/EditorUi.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::test;

namespace {

// Every setting in the list starts from a value other than its default. expectRoundTrip checks
// that the page shows each value and keeps it when the page stores again. The textingMethod entry
// adds a third string, which is the list entry that goes with index 2.
TEST(SharePage, ShowsAndKeepsEveryMemberItOwns) {
    expectRoundTrip<CShareSettingsDialog>({
        {"sharePhotos", "false"},
        {"showSlideshowFirstInSharingScreen", "true"},
        {"shareSlideshowPreferGif", "false"},
        {"shareGifs", "false"},
        {"shareVideos", "false"},
        {"shareGifPreferGif", "false"},
        {"shareTimeoutInSecs", "1000"},
        {"shareSendingScreenDuration", "30"},
        {"emailFromAddress", "Booth <booth@example.org>"},
        {"textingMethod", "2", "MMS message (USA & Canada only)"},
        {"sharingDisplayQRCode", "true"},
        {"sharingQRCodeText", "https://example.org/g?id={galleryId}"},
        {"advancedSharingSettings", "true"},
        {"shareCloseAfterSending", "true"},
        {"sharePaymentMode", "true"},
        {"encryptEmailAddressesAndPhoneNumbers", "true"},
    });
}

// Each entry names a setting, the edge value the page must accept, the first value past that edge,
// and the message expected for that value. For example, shareTimeoutInSecs accepts 1000, but 1001
// gives "Enter an integer between 0 and 1000."
TEST(SharePage, RangeLimits) {
    expectRanges<CShareSettingsDialog>({
        {"shareTimeoutInSecs", "0", "-1", "Enter an integer between 0 and 1000."},
        {"shareTimeoutInSecs", "1000", "1001", "Enter an integer between 0 and 1000."},
        {"shareSendingScreenDuration", "30", "31", "Enter an integer between 0 and 30."},
        {"shareSendingScreenDuration", "0", "-1", "Enter an integer between 0 and 30."},
    });
}

// Each rule sets some settings, then expects the named control to be enabled or disabled.
TEST(SharePage, EnableRules) {
    using P = std::vector<std::pair<const char*, const char*>>;
    const P advanced = {{"advancedSharingSettings", "true"}};
    // with() puts advancedSharingSettings=true in front of the extra pairs, because the per-medium
    // buttons are hidden in simple mode. For example, with({{"slideshowCreateMp4","true"}}) gives
    // advancedSharingSettings=true, then slideshowCreateMp4=true.
    const auto with = [&](P more) {
        more.insert(more.begin(), advanced.begin(), advanced.end());
        return more;
    };
    // Some rules cover cases that are easy to miss. shareVideos stays disabled when videoEnable is
    // false, even if shareVideos itself is true. shareGifs is enabled when only gifCreateMp4 is
    // true. sharingQRCodeText follows sharingDisplayQRCode.
    expectRules<CShareSettingsDialog>({
        {{{"sharePhotos", "false"}}, "photoEmailButton", false},
        {{{"sharePhotos", "false"}}, "photoTextButton", false},
        {{{"sharePhotos", "true"}}, "photoTextButton", true},
        {with({{"slideshowCreateGif", "false"}, {"slideshowCreateMp4", "false"}}), "slideshowEmailButton", false},
        {with({{"slideshowCreateMp4", "true"}}), "slideshowEmailButton", true},
        {with({{"slideshowCreateGif", "true"}}), "showSlideshowFirstInSharingScreen", true},
        {with({{"slideshowCreateGif", "true"}, {"sharePhotos", "false"}}), "shareSlideshowPreferGif", false},
        {{{"gifCreateGif", "false"}, {"gifCreateMp4", "false"}}, "shareGifs", false},
        {{{"gifCreateGif", "false"}, {"gifCreateMp4", "true"}}, "shareGifs", true},
        {with({{"gifCreateGif", "true"}, {"gifCreateMp4", "false"}}), "gifEmailButton", true},
        {with({{"gifCreateGif", "true"}, {"gifCreateMp4", "false"}}), "mp4TextButton", false},
        {with({{"gifCreateGif", "false"}, {"gifCreateMp4", "true"}}), "mp4EmailButton", true},
        {with({{"gifCreateGif", "false"}, {"gifCreateMp4", "true"}}), "shareGifPreferGif", false},
        {with({{"gifCreateGif", "true"}, {"shareGifs", "false"}}), "gifTextButton", false},
        {{{"videoEnable", "false"}, {"shareVideos", "true"}}, "shareVideos", false},
        {{{"videoEnable", "true"}}, "shareVideos", true},
        {with({{"videoEnable", "true"}, {"shareVideos", "true"}}), "videoEmailButton", true},
        {with({{"videoEnable", "false"}, {"shareVideos", "true"}}), "videoTextButton", false},
        {{{"sharingDisplayQRCode", "false"}}, "sharingQRCodeText", false},
        {{{"sharingDisplayQRCode", "true"}}, "sharingQRCodeText", true},
    });
}

// In simple mode the per-medium buttons and the two "prefer GIF" boxes are hidden, and the photo
// buttons show generic captions. Ticking advancedSharingSettings must show these controls and
// rename the photo buttons at once, without opening the page again.
TEST(SharePage, SimpleModeShowsOnlyThePhotoRowsButtons) {
    const QStringList perMedium = {
        "slideshowEmailButton",    "slideshowTextButton", "gifEmailButton",
        "gifTextButton",           "mp4EmailButton",      "mp4TextButton",
        "videoEmailButton",        "videoTextButton",     "showSlideshowFirstInSharingScreen",
        "shareSlideshowPreferGif", "shareGifPreferGif"};
    CPhotoboothSettings working;
    working.advancedSharingSettings = false;
    CShareSettingsDialog page(&working);
    page.activate();
    // qPrintable(name) is streamed after the expectation, so a failure names the control that was
    // wrongly shown.
    for (const QString& name : perMedium) EXPECT_TRUE(page.table().control(name)->isHidden()) << qPrintable(name);
    EXPECT_EQ(page.table().get<QPushButton>("photoEmailButton")->text(), "email...");
    EXPECT_EQ(page.table().get<QPushButton>("photoTextButton")->text(), "Text...");
    // shareVideos is not in perMedium, and it stays visible in simple mode.
    EXPECT_FALSE(page.table().control("shareVideos")->isHidden());
    // click() goes through the checkbox's own signal, so the change of layout must follow the
    // toggle itself rather than a later store.
    page.table().get<QCheckBox>("advancedSharingSettings")->click();
    for (const QString& name : perMedium) EXPECT_FALSE(page.table().control(name)->isHidden()) << qPrintable(name);
    EXPECT_EQ(page.table().get<QPushButton>("photoEmailButton")->text(), "Photo email...");
    EXPECT_EQ(page.table().get<QPushButton>("photoTextButton")->text(), "Photo text...");
}

// The note under the texting list must change on every index change, not only when the page
// stores. Index 0 shows no note, index 1 shows the SMS + image note, and index 2 shows the MMS
// note.
TEST(SharePage, TextingNoteFollowsTheListAtOnce) {
    CPhotoboothSettings working;
    working.textingMethod = 0;
    CShareSettingsDialog page(&working);
    page.activate();
    auto* note = page.table().get<QLabel>("textingNote");
    EXPECT_EQ(note->text(), "");
    auto* list = page.table().get<QComboBox>("textingMethod");
    list->setCurrentIndex(2);
    EXPECT_EQ(note->text(), "Please note: MMS is only available when sending texts using Twilio");
    list->setCurrentIndex(1);
    EXPECT_EQ(note->text(), "Please note: SMS + image is only available when sending texts using Twilio");
    // Only the start of the entry text is checked.
    EXPECT_TRUE(list->currentText().startsWith("SMS + image (image hosted on "));
    list->setCurrentIndex(0);
    EXPECT_EQ(note->text(), "");
}

// Runs the page's buttons with every modal dialog answered by answer().
class ShareButtons : public ::testing::Test {
protected:
    // SetModalHook sends every modal dialog to answer(). The lambda reads the member through this
    // at call time, so a test can replace answer after SetUp runs.
    void SetUp() override {
        SetModalHook([this](QDialog& d) { return answer(d); });
        // Advanced mode keeps the per-medium buttons visible, so every button can be clicked.
        working.advancedSharingSettings = true;
    }
    // The hook is cleared so that later tests get normal modal dialogs.
    void TearDown() override { SetModalHook({}); }
    // Each call builds a new page on working. The page therefore shows the settings as they stand
    // now, and it is destroyed when the click returns.
    void click(const char* button) {
        CShareSettingsDialog page(&working);
        page.activate();
        page.table().get<QPushButton>(button)->click();
    }

    // The default answer rejects, so a dialog a test does not handle changes nothing.
    std::function<int(QDialog&)> answer = [](QDialog&) { return int(QDialog::Rejected); };
    CPhotoboothSettings working;
    ScriptedMessageBoxes boxes;
};

// Each email button must open the email dialog with its medium's title and stored message. Text
// typed in the dialog must come back with its non-ASCII characters written as numeric entities.
TEST_F(ShareButtons, EmailDialogsGetTheirMediumsFieldsAndGiveThemBack) {
    struct Case {
        const char* button;
        const char* title;
        // A pointer to a member, so one loop can read and check each medium's own message field.
        QString CPhotoboothSettings::*message;
    };
    const Case cases[] = {
        {"photoEmailButton", "Email Settings for Photos", &CPhotoboothSettings::emailMsgHtmlPhotos},
        {"slideshowEmailButton", "Email Settings for Slideshow GIFs/MP4s", &CPhotoboothSettings::emailMsgHtmlSlideshow},
        {"gifEmailButton", "Email Settings for GIFs", &CPhotoboothSettings::emailMsgHtmlGif},
        {"mp4EmailButton", "Email Settings for MP4 Videos", &CPhotoboothSettings::emailMsgHtmlMp4},
        {"videoEmailButton", "Email Settings for Videos", &CPhotoboothSettings::emailMsgHtmlVideo},
    };
    // Turns on the slideshow, GIF-as-MP4 and video settings so the buttons in the cases are
    // usable.
    working.slideshowCreateGif = working.gifCreateMp4 = working.videoEnable = true;
    for (const Case& c : cases) {
        QString seenMessage;
        // The lambda captures c and seenMessage by reference. That is safe here because it runs
        // only inside click(), while both are still alive.
        answer = [&](QDialog& d) {
            auto* e = dynamic_cast<CEmailSettingsDialog*>(&d);
            EXPECT_NE(e, nullptr);
            // Returning here, instead of dereferencing null, makes a dialog of the wrong type fail
            // the test without crashing.
            if (!e) return int(QDialog::Rejected);
            // The hook answers in place of the dialog's own run, so the test calls OnInitDialog
            // and OnOK itself.
            e->OnInitDialog();
            EXPECT_EQ(e->windowTitle(), c.title);
            seenMessage = e->message;
            // é is code point 233 and the em dash is 8212. The expectation below shows these
            // stored as "&#233;" and "&#8212;".
            e->messageEdit()->setPlainText(QString::fromUtf8("Caf\u00e9 \u2014 done"));
            e->OnOK();
            return e->result();
        };
        click(c.button);
        // Each medium's message is untouched before its own case, so the dialog must have received
        // the default value.
        EXPECT_EQ(seenMessage, CPhotoboothSettings().*c.message) << c.button;
        EXPECT_EQ(working.*c.message, "Caf&#233; &#8212; done") << c.button;
    }
    // A second pass leaves the entities as they are.
    answer = [](QDialog& d) {
        auto& e = dynamic_cast<CEmailSettingsDialog&>(d);
        e.OnInitDialog();
        e.OnOK();
        return e.result();
    };
    click("photoEmailButton");
    EXPECT_EQ(working.emailMsgHtmlPhotos, "Caf&#233; &#8212; done");
}

// The attachment fields go into the dialog from the medium's own keys. After Accepted, only that
// medium's fields are taken back.
TEST_F(ShareButtons, EmailAttachmentsReachTheirKeys) {
    working.videoEnable = true;
    working.emailVideoPreviewMaxWidth = 640;
    EmailAttachments seen;
    answer = [&](QDialog& d) {
        auto& e = dynamic_cast<CEmailSettingsDialog&>(d);
        // The fields are copied before being changed, so the checks below see what the page handed
        // in.
        seen = e.attachments;
        e.attachments.mediaAttach = false;
        e.attachments.previewMaxHeight = 321;
        e.attachments.layoutMaxWidth = 999;  // not a video field: not taken back
        // The answer returns Accepted without calling OnOK, so the values come straight from the
        // attachments member as the answer left it.
        return int(QDialog::Accepted);
    };
    click("videoEmailButton");
    EXPECT_EQ(seen.previewMaxWidth, 640);
    EXPECT_EQ(seen.layoutMaxWidth, 0);  // the dialog's own start value
    EXPECT_FALSE(working.emailVideoAttach);
    EXPECT_EQ(working.emailVideoPreviewMaxHeight, 321);
    // layoutMaxWidth was set to 999 above, yet the photo width is still its default, so the video
    // button did not write it.
    EXPECT_EQ(working.emailMaxWidthPhotos, CPhotoboothSettings().emailMaxWidthPhotos);

    // For photos, layoutMaxWidth goes to emailMaxWidthPhotos, photosAttach goes to
    // emailPhotosAttachPhotos, and previewPosition goes to emailMp4PreviewPosPhotos.
    answer = [&](QDialog& d) {
        auto& e = dynamic_cast<CEmailSettingsDialog&>(d);
        e.attachments.layoutMaxWidth = 999;
        e.attachments.photosAttach = true;
        e.attachments.previewPosition = 2;
        return int(QDialog::Accepted);
    };
    click("photoEmailButton");
    EXPECT_EQ(working.emailMaxWidthPhotos, 999);
    EXPECT_TRUE(working.emailPhotosAttachPhotos);
    EXPECT_EQ(working.emailMp4PreviewPosPhotos, 2);
}

// The subject is changed inside the dialog, but the answer rejects, so no setting may differ
// afterwards.
TEST_F(ShareButtons, CancelledEmailDialogChangesNothing) {
    answer = [](QDialog& d) {
        auto& e = dynamic_cast<CEmailSettingsDialog&>(d);
        e.subject = "changed";
        return int(QDialog::Rejected);
    };
    // differingKeys lists the names of settings that differ between the two copies; an empty list
    // means nothing changed.
    const CPhotoboothSettings before = working;
    click("photoEmailButton");
    EXPECT_EQ(differingKeys(working, before), QStringList());
}

// Each text button opens the text dialog with its medium's title and text. Only the photo button
// passes textMaxWidthPhotos in and takes it back. In simple mode the photo button edits
// simpleTextMsg under a title that covers photos and GIFs.
TEST_F(ShareButtons, TextDialogsGetTheirMediumsText) {
    struct Case {
        bool advanced;
        const char* button;
        const char* title;
        QString CPhotoboothSettings::*text;
        // True for the cases whose dialog gets and returns textMaxWidthPhotos.
        bool size;
    };
    const Case cases[] = {
        {true, "photoTextButton", "Text Settings for Photos", &CPhotoboothSettings::textMsgPhotos, true},
        {false, "photoTextButton", "Text Settings for Photos and GIFs", &CPhotoboothSettings::simpleTextMsg, true},
        {true, "slideshowTextButton", "Text Settings for Slideshow GIFs/MP4s", &CPhotoboothSettings::textMsgSlideshow,
         false},
        {true, "gifTextButton", "Text Settings for GIFs", &CPhotoboothSettings::textMsgGif, false},
        {true, "mp4TextButton", "Text Settings for MP4 Videos", &CPhotoboothSettings::textMsgMp4, false},
        {true, "videoTextButton", "Text Settings for Videos", &CPhotoboothSettings::textMsgVideo, false},
    };
    working.slideshowCreateGif = working.gifCreateGif = working.gifCreateMp4 = working.videoEnable = true;
    working.textMaxWidthPhotos = 640;
    for (const Case& c : cases) {
        // photoTextButton appears in two cases, so failures are labelled by title instead.
        SCOPED_TRACE(c.title);
        // This takes effect because click() builds a new page for each case.
        working.advancedSharingSettings = c.advanced;
        answer = [&](QDialog& d) {
            auto& t = dynamic_cast<CTextMsgSettingsDialog&>(d);
            EXPECT_EQ(t.title, c.title);
            EXPECT_EQ(t.text, working.*c.text);
            // Dialogs for other media see 500 rather than the stored 640, and the 700 they return
            // is dropped.
            EXPECT_EQ(t.maxPhotoWidth, c.size ? 640 : 500);
            t.text = QString("new ") + c.button;
            t.maxPhotoWidth = 700;
            return int(QDialog::Accepted);
        };
        click(c.button);
        EXPECT_EQ(working.*c.text, QString("new ") + c.button);
        EXPECT_EQ(working.textMaxWidthPhotos, c.size ? 700 : 640);
        // The width is reset so every case starts from 640.
        working.textMaxWidthPhotos = 640;
    }
}

// In simple mode the photo email button opens the template form on a copy of the settings.
// Rejecting after typing leaves every setting as it was. Accepting writes the typed subject to
// simpleEmailSubject.
TEST_F(ShareButtons, SimpleModeEmailOpensTheTemplateFormOnACopy) {
    working.advancedSharingSettings = false;
    bool accept = false;
    answer = [&](QDialog& d) {
        auto& form = dynamic_cast<CEmailTemplateDialog&>(d);
        form.OnInitDialog();
        // The subject is typed on both passes, so the only difference between them is accept or
        // reject.
        form.table().get<QLineEdit>("subject")->setText("Smile!");
        if (!accept) return int(QDialog::Rejected);
        form.OnOK();
        return form.result();
    };
    const CPhotoboothSettings before = working;
    click("photoEmailButton");
    EXPECT_EQ(differingKeys(working, before), QStringList());
    // accept is captured by reference, so the next answer sees the new value.
    accept = true;
    click("photoEmailButton");
    EXPECT_EQ(working.simpleEmailSubject, "Smile!");
}

// ---- the sharing settings file ----------------------------------------------------------------

class SharingFile : public ::testing::Test {
protected:
    void TearDown() override { SetFileDialogHook({}); }
    // The settings of the fixture file.
    static CPhotoboothSettings fixtureSettings() {
        CPhotoboothSettings s;
        s.advancedSharingSettings = true;
        s.shareTimeoutInSecs = 45;
        s.sharingQRCodeText = "https://example.org/q";
        s.emailSubjectGif = "Your GIF <3";
        s.emailMsgHtmlPhotos = "<p>Caf&#233;</p>";
        s.emailMp4PreviewMaxWidth = 320;
        s.textMsgVideo = "Video & more";
        s.emailFromAddress = "booth@example.org";
        s.textingMethod = 2;
        s.simpleEmailSubject = "Hello";
        s.simpleEmailMsg = "<p>{{main_text}}</p>";
        s.simple_email_insertions = {CSimpleEmailToken("{{main_text}}", "Thanks!", "<b>{{main_text}}</b>")};
        s.simpleTextMsg = "Thanks for coming";
        s.numberOfPhotos = 9;  // not sharing: not in the file
        return s;
    }
    QString fixture() const { return sourceDir() + "/tests/pages/data/share_settings.xml"; }

    // Sets the program version the save writes to 2.1 for the fixture's lifetime, so the output
    // can match the fixture byte for byte.
    ScopedProgramVersion version{"2.1"};
    QTemporaryDir tmp;
    ScriptedMessageBoxes boxes;
};

// Saving must add ".xml" and write exactly the fixture's bytes. Loading the fixture must give the
// fixture settings, except numberOfPhotos and sharingQRCodeText, which keep their defaults.
TEST_F(SharingFile, SavedByteForByteAndReadBack) {
    const QString path = tmp.filePath("share");
    QString written;
    // written receives the path that was actually written, after the extension is added.
    ASSERT_TRUE(SaveSharingSettingsFile(fixtureSettings(), path, &written));
    EXPECT_EQ(written, path + ".xml");
    EXPECT_EQ(readFile(written), readFile(fixture()));

    CPhotoboothSettings working;
    const SettingsFileRead read = LoadSharingSettingsFile(fixture(), working);
    EXPECT_EQ(read.outcome, SettingsFileRead::Outcome::Read);
    EXPECT_EQ(read.message, "");
    CPhotoboothSettings expected = fixtureSettings();
    expected.numberOfPhotos = CPhotoboothSettings().numberOfPhotos;
    expected.sharingQRCodeText = CPhotoboothSettings().sharingQRCodeText;  // not taken from the file
    EXPECT_EQ(differingKeys(working, expected), QStringList());
}

// ".xml" is added only when the name does not already end in it, in any letter case. So
// "share.txt" becomes "share.txt.xml".
TEST_F(SharingFile, NamesGetTheirExtensionOnce) {
    EXPECT_EQ(SharingSettingsFileName("/x/share"), "/x/share.xml");
    EXPECT_EQ(SharingSettingsFileName("/x/share.XML"), "/x/share.XML");
    EXPECT_EQ(SharingSettingsFileName("/x/share.Xml"), "/x/share.Xml");
    EXPECT_EQ(SharingSettingsFileName("/x/share.txt"), "/x/share.txt.xml");
}

// The file sets sharePhotos, and its missing textingMethod resets to the default 1. The file's
// false sharingDisplayQRCode and empty emailFromAddress are ignored. The QR text,
// close-after-sending, payment, encryption and numberOfPhotos settings also keep their earlier
// values.
TEST_F(SharingFile, LoadKeepsWhatTheFileDoesNotDecide) {
    CPhotoboothSettings working;
    working.sharingDisplayQRCode = true;
    working.sharingQRCodeText = "mine";
    working.shareCloseAfterSending = true;
    working.sharePaymentMode = true;
    working.encryptEmailAddressesAndPhoneNumbers = true;
    working.emailFromAddress = "mine@example.org";
    working.textingMethod = 0;
    working.numberOfPhotos = 2;
    writeFile(tmp.filePath("partial.xml"),
              "<tamsel_didav version=\"2.1\"><general_settings><sharePhotos>false</sharePhotos>"
              "<sharingDisplayQRCode>false</sharingDisplayQRCode><emailFromAddress></emailFromAddress>"
              "</general_settings></tamsel_didav>");
    EXPECT_TRUE(LoadSharingSettingsFile(tmp.filePath("partial.xml"), working).read());
    EXPECT_FALSE(working.sharePhotos);
    EXPECT_EQ(working.textingMethod, 1);  // missing: the default
    EXPECT_EQ(working.emailFromAddress, "mine@example.org");
    EXPECT_TRUE(working.sharingDisplayQRCode);
    EXPECT_EQ(working.sharingQRCodeText, "mine");
    EXPECT_TRUE(working.shareCloseAfterSending);
    EXPECT_TRUE(working.sharePaymentMode);
    EXPECT_TRUE(working.encryptEmailAddressesAndPhoneNumbers);
    EXPECT_EQ(working.numberOfPhotos, 2);
}

// Broken XML and a missing file both give NotXml, while valid XML with another root gives Refused.
// No case may change a setting.
TEST_F(SharingFile, UnreadableFilesChangeNothing) {
    writeFile(tmp.filePath("broken.xml"), "<tamsel_didav><general_settings>");
    writeFile(tmp.filePath("other.xml"), "<something_else/>");
    CPhotoboothSettings working;
    // This is a value other than the default, so a load that reset settings would show up.
    working.shareTimeoutInSecs = 77;
    const CPhotoboothSettings before = working;
    using Outcome = SettingsFileRead::Outcome;
    struct Case {
        const char* file;
        Outcome outcome;
        QString message;
    } cases[] = {
        {"broken.xml", Outcome::NotXml, "ERROR: settings file is not a valid XML file"},
        {"missing.xml", Outcome::NotXml, "ERROR: settings file is not a valid XML file"},
        {"other.xml", Outcome::Refused, "Error reading sharing settings: XML file is not a photo booth settings file"},
    };
    for (const Case& c : cases) {
        const SettingsFileRead read = LoadSharingSettingsFile(tmp.filePath(c.file), working);
        EXPECT_EQ(read.outcome, c.outcome) << c.file;
        EXPECT_EQ(read.message, c.message) << c.file;
    }
    EXPECT_EQ(differingKeys(working, before), QStringList());
}

// The file dialog's own overwrite check is off, because the name it returns has no extension yet.
// The page adds ".xml", then asks itself whether to replace share.xml.
TEST_F(SharingFile, SaveButtonAsksAboutTheNameTheFileGets) {
    writeFile(tmp.filePath("share.xml"), "old");
    QList<FileDialogRequest> requests;
    SetFileDialogHook([&](const FileDialogRequest& r) {
        requests << r;
        // The returned name lacks ".xml", so it matches the existing file only after the page adds
        // the extension.
        return tmp.filePath("share");
    });
    CPhotoboothSettings working = fixtureSettings();
    CShareSettingsDialog page(&working);
    page.activate();
    // Answering No must leave the old content in place.
    boxes.answer(MbAnswer::No);
    page.OnSave();
    EXPECT_EQ(readFile(tmp.filePath("share.xml")), "old");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "share.xml already exists.\nDo you want to replace it?");
    EXPECT_EQ(boxes.shown()[0].caption, "Save Sharing Settings");
    page.OnSave();  // Yes
    EXPECT_EQ(readFile(tmp.filePath("share.xml")), readFile(fixture()));
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].title, "Save Sharing Settings");
    EXPECT_EQ(requests[0].mode, FileDialogRequest::Mode::Save);
    EXPECT_FALSE(requests[0].confirmOverwrite);
}

// A folder named folder.xml sits where the file would go. The replace question is answered Yes,
// then the write fails, and an error box with the full path must follow. The folder itself must
// survive.
TEST_F(SharingFile, SaveFailureIsShown) {
    const QString folder = tmp.filePath("folder.xml");
    QDir().mkpath(folder);  // a folder where the file should go: the save fails
    SetFileDialogHook([&](const FileDialogRequest&) { return folder; });
    CPhotoboothSettings working;
    CShareSettingsDialog page(&working);
    page.activate();
    boxes.answer(MbAnswer::Yes);
    page.OnSave();
    // The first box is the replace question and the second is the error.
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text, "Error saving sharing settings to file:\n" + folder);
    EXPECT_EQ(boxes.shown()[1].caption, "Tamsel Didav Event Editor");
    EXPECT_EQ(boxes.shown()[1].icon, MbIcon::Error);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// Loading stores the typed controls first, then loads the file, then refreshes the page. The typed
// address is therefore replaced, advanced mode shows the GIF button, and a successful load shows
// no box.
TEST_F(SharingFile, LoadButtonReloadsThePage) {
    SetFileDialogHook([&](const FileDialogRequest& r) {
        EXPECT_EQ(r.title, "Load Sharing Settings");
        EXPECT_EQ(r.mode, FileDialogRequest::Mode::Open);
        return fixture();
    });
    CPhotoboothSettings working;
    CShareSettingsDialog page(&working);
    page.activate();
    page.table().get<QLineEdit>("emailFromAddress")->setText("typed@example.org");  // stored first, then loaded over
    page.OnLoad();
    EXPECT_EQ(page.table().get<QLineEdit>("shareTimeoutInSecs")->text(), "45");
    EXPECT_EQ(page.table().get<QLineEdit>("emailFromAddress")->text(), "booth@example.org");
    EXPECT_TRUE(page.table().get<QCheckBox>("advancedSharingSettings")->isChecked());
    EXPECT_FALSE(page.table().control("gifEmailButton")->isHidden());
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// Each refused load shows its reason in its own box, in call order, under the editor's caption.
TEST_F(SharingFile, LoadButtonShowsWhyAFileIsRefused) {
    writeFile(tmp.filePath("other.xml"), "<something_else/>");
    writeFile(tmp.filePath("broken.xml"), "<<");
    QString chosen;
    SetFileDialogHook([&](const FileDialogRequest&) { return chosen; });
    CPhotoboothSettings working;
    CShareSettingsDialog page(&working);
    page.activate();
    chosen = tmp.filePath("broken.xml");
    page.OnLoad();
    chosen = tmp.filePath("other.xml");
    page.OnLoad();
    EXPECT_EQ(boxes.texts(),
              QStringList({"ERROR: settings file is not a valid XML file",
                           "Error reading sharing settings: XML file is not a photo booth settings file"}));
    for (const MessageRequest& r : boxes.shown()) EXPECT_EQ(r.caption, "Tamsel Didav Event Editor");
}

// A file that is not XML leaves every control as it is, including the invalid "soon". A refused
// XML file still reloads the page from the unchanged settings, which brings back 12.
TEST_F(SharingFile, LoadButtonReloadsThePageUnlessTheFileIsNoXml) {
    writeFile(tmp.filePath("other.xml"), "<something_else/>");
    writeFile(tmp.filePath("broken.xml"), "<<");
    QString chosen;
    SetFileDialogHook([&](const FileDialogRequest&) { return chosen; });
    CPhotoboothSettings working;
    working.shareTimeoutInSecs = 12;
    CShareSettingsDialog page(&working);
    page.activate();
    auto* timeout = page.table().get<QLineEdit>("shareTimeoutInSecs");
    // A value the page refuses when it stores first stays in its control while a broken file
    // changes nothing, and goes when a file that is XML (refused or read) reloads the page.
    timeout->setText("soon");
    chosen = tmp.filePath("broken.xml");
    page.OnLoad();
    EXPECT_EQ(timeout->text(), "soon");
    EXPECT_EQ(boxes.texts().last(), "ERROR: settings file is not a valid XML file");
    chosen = tmp.filePath("other.xml");
    page.OnLoad();
    EXPECT_EQ(timeout->text(), "12");
    EXPECT_EQ(boxes.texts().last(), "Error reading sharing settings: XML file is not a photo booth settings file");
    // "soon" was refused when the page stored, so the setting kept 12 the whole time.
    EXPECT_EQ(working.shareTimeoutInSecs, 12);
}

}  // namespace
