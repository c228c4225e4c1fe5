// The e-mail settings dialog and its two attachment dialogs.
#include "editor/pages/EmailSettingsDialog.h"
#include "editor/shared/EditorUi.h"
#include "tests/pages/PageTestSupport.h"

#include <QPushButton>
#include <QTest>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::test;

namespace {

// Exercises the e-mail settings dialog and the two attachment dialogs it opens. One is a photo
// dialog; the other is a burst/video dialog whose mode and wording come from the settings caption.
// SetModalHook replaces the modal run of a child dialog with a lambda that receives the dialog,
// may call OnInitDialog and OnOK on it, and returns the result code, so tests drive the child
// directly. The settings dialog copies its attachments into the child before the hook runs and
// takes them back only on Accepted.
TEST(EmailSettingsDialog, AttachmentDialogFollowsTheCaption) {
    struct Case {
        const char* caption;
        const char* attachmentsTitle;
        const char* checkText;
    };
    // The part after "Email Settings for" picks the dialog and its wording. A caption without that
    // lead, such as "GIF" or an empty one, gets the photo dialog's wording.
    const Case cases[] = {
        {"Email Settings for Photos", "Photo Email Attachments", "Attach slideshow GIF/MP4 to email"},
        {"Email Settings for Slideshow GIFs/MP4s", "Slideshow Email Attachments", "Attach slideshow GIF/MP4 to email"},
        {"Email Settings for MP4 Videos", "Video Email Attachments", "Attach MP4 video to email"},
        {"Email Settings for Videos", "Video Email Attachments", "Attach MP4 video to email"},
        {"Email Settings for GIFs", "Burst GIF Email Attachments (sharing GIF)", "Attach GIF to email"},
        {"Email Settings for MP4s", "Burst GIF Email Attachments (sharing MP4)", "Attach MP4 video to email"},
        {"GIF", "Photo Email Attachments", "Attach slideshow GIF/MP4 to email"},  // a word at the start counts not
        {"", "Photo Email Attachments", "Attach slideshow GIF/MP4 to email"},
    };
    for (const Case& c : cases) {
        QString title, check;
        // The hook builds the child's controls with OnInitDialog before reading the check box
        // text, and it rejects so that no field returns to dlg.
        SetModalHook([&](QDialog& d) {
            if (auto* b = dynamic_cast<CBurstGifAttachmentsDialog*>(&d)) {
                b->OnInitDialog();
                check = b->table().get<QCheckBox>("mediaAttach")->text();
            } else if (auto* p = dynamic_cast<CPhotoAttachmentsDialog*>(&d)) {
                p->OnInitDialog();
                check = p->table().get<QCheckBox>("mediaAttach")->text();
            }
            title = d.windowTitle();
            return int(QDialog::Rejected);
        });
        CEmailSettingsDialog dlg;
        dlg.title = c.caption;
        dlg.OnInitDialog();
        // Clicking the attachments button runs the hook before click returns, so title and check
        // are already set for the checks below.
        dlg.table().get<QPushButton>("attachmentsButton")->click();
        SetModalHook({});
        EXPECT_EQ(title, c.attachmentsTitle) << c.caption;
        EXPECT_EQ(check, c.checkText) << c.caption;
    }
}

TEST(EmailSettingsDialog, GifAttachmentsTakeBackOnlyWhetherToAttach) {
    CEmailSettingsDialog dlg;
    dlg.title = "Email Settings for GIFs";
    // These values differ from what GIF mode hands the child (type 0, width 500), so the later
    // checks prove they were neither sent nor overwritten.
    dlg.attachments.mp4AttachmentType = 2;
    dlg.attachments.previewMaxWidth = 700;
    dlg.attachments.mediaAttach = true;
    SetModalHook([&](QDialog& d) {
        auto& b = dynamic_cast<CBurstGifAttachmentsDialog&>(d);
        EXPECT_TRUE(b.gifMode);
        EXPECT_EQ(b.mp4AttachmentType, 0);
        EXPECT_EQ(b.previewMaxWidth, 500);
        b.OnInitDialog();
        // In GIF mode the type, position and size stay disabled whatever the check box shows.
        for (const char* name : {"mp4AttachmentType", "previewPosition", "previewMaxWidth", "previewMaxHeight"})
            EXPECT_FALSE(b.table().control(name)->isEnabled()) << name;
        // Toggling the check box off and on reruns the enable rules, and the type box must still
        // stay disabled in GIF mode.
        b.table().get<QCheckBox>("mediaAttach")->setChecked(false);
        b.table().get<QCheckBox>("mediaAttach")->setChecked(true);
        EXPECT_FALSE(b.table().control("mp4AttachmentType")->isEnabled());
        // The box is left unchecked before OK, so false is the only change that should reach
        // dlg.attachments.
        b.table().get<QCheckBox>("mediaAttach")->setChecked(false);
        b.OnOK();
        return b.result();
    });
    dlg.OnInitDialog();
    dlg.OnAttachments();
    SetModalHook({});
    EXPECT_FALSE(dlg.attachments.mediaAttach);
    EXPECT_EQ(dlg.attachments.mp4AttachmentType, 2);
    EXPECT_EQ(dlg.attachments.previewMaxWidth, 700);
}

TEST(EmailSettingsDialog, VideoAttachmentsTakeBackTheirFiveFields) {
    CEmailSettingsDialog dlg;
    dlg.title = "Email Settings for Videos";
    dlg.attachments.mp4AttachmentType = 0;
    SetModalHook([&](QDialog& d) {
        auto& b = dynamic_cast<CBurstGifAttachmentsDialog&>(d);
        EXPECT_TRUE(b.videoMode);
        b.OnInitDialog();
        EXPECT_TRUE(b.table().control("mp4AttachmentType")->isEnabled());
        EXPECT_FALSE(b.table().control("previewPosition")->isEnabled());  // MP4 only: no preview
        // setControlText picks the combo item by its text. This item maps to type 2, which turns
        // the preview position on, unlike type 0.
        setControlText(b.table().control("mp4AttachmentType"), "MP4 and JPEG preview");
        EXPECT_TRUE(b.table().control("previewPosition")->isEnabled());
        setControlText(b.table().control("previewPosition"), "end");
        // 2000 and 25 are the top and bottom of the preview size range, so both must pass OK.
        setControlText(b.table().control("previewMaxWidth"), "2000");
        setControlText(b.table().control("previewMaxHeight"), "25");
        b.OnOK();
        return b.result();
    });
    dlg.OnInitDialog();
    dlg.OnAttachments();
    SetModalHook({});
    EXPECT_EQ(dlg.attachments.mp4AttachmentType, 2);
    EXPECT_EQ(dlg.attachments.previewPosition, 2);
    EXPECT_EQ(dlg.attachments.previewMaxWidth, 2000);
    EXPECT_EQ(dlg.attachments.previewMaxHeight, 25);
}

TEST(EmailSettingsDialog, PhotoAttachmentsGiveAndTakeBackEveryField) {
    // Each field goes to the dialog and comes back on OK; Cancel brings nothing back.
    const struct {
        int EmailAttachments::*field;
        int PhotoAttachmentFields::*member;
    } numbers[] = {
        {&EmailAttachments::layoutMaxWidth, &PhotoAttachmentFields::layoutMaxWidth},
        {&EmailAttachments::layoutMaxHeight, &PhotoAttachmentFields::layoutMaxHeight},
        {&EmailAttachments::photosMaxWidth, &PhotoAttachmentFields::photoMaxWidth},
        {&EmailAttachments::photosMaxHeight, &PhotoAttachmentFields::photoMaxHeight},
        {&EmailAttachments::mp4AttachmentType, &PhotoAttachmentFields::mp4AttachmentType},
        {&EmailAttachments::previewPosition, &PhotoAttachmentFields::previewPosition},
        {&EmailAttachments::previewMaxWidth, &PhotoAttachmentFields::previewMaxWidth},
        {&EmailAttachments::previewMaxHeight, &PhotoAttachmentFields::previewMaxHeight},
    };
    const struct {
        bool EmailAttachments::*field;
        bool PhotoAttachmentFields::*member;
    } checks[] = {
        {&EmailAttachments::layoutAttach, &PhotoAttachmentFields::layoutAttach},
        {&EmailAttachments::photosAttach, &PhotoAttachmentFields::photosAttach},
        {&EmailAttachments::mediaAttach, &PhotoAttachmentFields::mediaAttach},
    };
    // The test runs once accepted and once rejected. The hook returns the answer without calling
    // OnOK, so only the returned code decides whether the dialog fields are taken back.
    for (const int answer : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
        CEmailSettingsDialog dlg;
        dlg.title = "Email Settings for Photos";
        // Each field gets a distinct value: number k gets 100 + k, and the checks alternate true,
        // false, true, so a swapped pair would show up.
        for (int k = 0; k < int(std::size(numbers)); ++k) dlg.attachments.*numbers[k].field = 100 + k;
        for (int k = 0; k < int(std::size(checks)); ++k) dlg.attachments.*checks[k].field = k % 2 == 0;
        SetModalHook([&](QDialog& d) {
            auto& p = dynamic_cast<CPhotoAttachmentsDialog&>(d);
            for (int k = 0; k < int(std::size(numbers)); ++k) {
                EXPECT_EQ(p.*numbers[k].member, 100 + k) << k;
                // The dialog side changes every value to 200 + k and flips every check; after
                // accept, k = 0 must read 200, and after reject, 100.
                p.*numbers[k].member = 200 + k;
            }
            for (int k = 0; k < int(std::size(checks)); ++k) {
                EXPECT_EQ(p.*checks[k].member, k % 2 == 0) << k;
                p.*checks[k].member = k % 2 != 0;
            }
            return answer;
        });
        dlg.OnAttachments();
        SetModalHook({});
        const bool ok = answer == QDialog::Accepted;
        for (int k = 0; k < int(std::size(numbers)); ++k)
            EXPECT_EQ(dlg.attachments.*numbers[k].field, (ok ? 200 : 100) + k) << k;
        // For k = 0 the check was sent true and flipped to false, so accept expects false and
        // reject expects true; ok == (k odd) covers both.
        for (int k = 0; k < int(std::size(checks)); ++k)
            EXPECT_EQ(dlg.attachments.*checks[k].field, ok == (k % 2 != 0)) << k;
    }
}

TEST(AttachmentDialogs, RangeChecksApplyToDisabledBoxesToo) {
    ScriptedMessageBoxes boxes;
    CPhotoAttachmentsDialog photo;
    // Unticking layout disables its width box, but width 0 is still below the 25 minimum and must
    // refuse OK.
    photo.layoutAttach = false;
    photo.layoutMaxWidth = 0;
    photo.OnInitDialog();
    EXPECT_FALSE(photo.table().control("layoutMaxWidth")->isEnabled());
    photo.OnOK();
    EXPECT_NE(photo.result(), QDialog::Accepted);
    // Each OK below stops at one refusal. The fixed width passes, then height 10001 is one above
    // 10000; next, preview width 2001 is one above its 2000 limit, giving exactly three messages.
    setControlText(photo.table().control("layoutMaxWidth"), "10000");
    setControlText(photo.table().control("photoMaxHeight"), "10001");
    photo.OnOK();
    EXPECT_NE(photo.result(), QDialog::Accepted);
    setControlText(photo.table().control("photoMaxHeight"), "25");
    setControlText(photo.table().control("previewMaxWidth"), "2001");
    photo.OnOK();
    EXPECT_EQ(boxes.texts(),
              QStringList({"Enter an integer between 25 and 10000.", "Enter an integer between 25 and 10000.",
                           "Enter an integer between 25 and 2000."}));
    setControlText(photo.table().control("previewMaxWidth"), "2000");
    photo.OnOK();
    EXPECT_EQ(photo.result(), QDialog::Accepted);
    EXPECT_EQ(photo.layoutMaxWidth, 10000);

    boxes.clear();
    CBurstGifAttachmentsDialog burst;
    // The value is set directly rather than through the settings dialog, so the GIF-mode width 500
    // is not applied and 24, one below the minimum, reaches the disabled box.
    burst.gifMode = true;
    burst.previewMaxWidth = 24;
    burst.OnInitDialog();
    burst.OnOK();
    EXPECT_EQ(boxes.texts(), QStringList({"Enter an integer between 25 and 2000."}));
}

TEST(AttachmentDialogs, PhotoDialogEnableRules) {
    struct Case {
        bool layout, photos, media;
        int type;
        const char* control;
        bool enabled;
    };
    // Layout and photo sizes follow their own check box, and the type box follows media. Preview
    // fields need media on and a non-zero type, so type 0 or media off keeps them disabled.
    const Case cases[] = {
        {true, false, false, 0, "layoutMaxWidth", true},    {false, false, false, 0, "layoutMaxHeight", false},
        {false, true, false, 0, "photoMaxWidth", true},     {false, false, false, 0, "photoMaxHeight", false},
        {false, false, true, 0, "mp4AttachmentType", true}, {false, false, false, 1, "mp4AttachmentType", false},
        {false, false, true, 0, "previewPosition", false},  {false, false, true, 1, "previewMaxWidth", true},
        {false, false, true, 2, "previewMaxHeight", true},  {false, false, false, 2, "previewPosition", false},
    };
    for (const Case& c : cases) {
        CPhotoAttachmentsDialog dlg;
        dlg.layoutAttach = c.layout;
        dlg.photosAttach = c.photos;
        dlg.mediaAttach = c.media;
        dlg.mp4AttachmentType = c.type;
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.table().control(c.control)->isEnabled(), c.enabled) << c.control;
    }
}

TEST(EmailSettingsDialog, OkStoresSubjectAndMessageAndCancelNothing) {
    CEmailSettingsDialog dlg;
    dlg.subject = "Old";
    dlg.message = "<p>Old</p>";
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "Email Settings");
    dlg.table().get<QLineEdit>("subject")->setText("New");
    // reject leaves subject alone; OnOK then stores the edited subject, while the untouched
    // message comes back unchanged.
    dlg.reject();
    EXPECT_EQ(dlg.subject, "Old");
    dlg.OnOK();
    EXPECT_EQ(dlg.subject, "New");
    EXPECT_EQ(dlg.message, "<p>Old</p>");
    EXPECT_GE(dlg.minimumWidth(), 250);
    EXPECT_GE(dlg.minimumHeight(), 300);
}

TEST(EmailSettingsDialog, CtrlASelectsTheWholeMessageAndTypingStopsAtTheLimit) {
    CEmailSettingsDialog dlg;
    dlg.message = "line one\nline two";
    dlg.OnInitDialog();
    CEditWithSelectAll* edit = dlg.messageEdit();
    // By default the message box accepts at most 131072 characters.
    EXPECT_EQ(edit->limitText(), 131072);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // QTextCursor::selectedText reports the line break as U+2029, the paragraph separator.
    EXPECT_EQ(edit->textCursor().selectedText(), QString("line one") + QChar(0x2029) + "line two");

    // The existing text is 17 characters, so with a limit of 20 only "abc" of the six typed keys
    // fits.
    edit->setLimitText(20);
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, "abcdef");
    EXPECT_EQ(edit->toPlainText(), "line one\nline twoabc");
    edit->setLimitText(131072);
}

}  // namespace
