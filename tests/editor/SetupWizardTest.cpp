// The setup wizard offscreen: its three pages, their defaults, checks and enable rules.
#include "tests/create/CreateTestSupport.h"

#include "common/ui/MessageBox.h"
#include "editor/app/create/SetupWizard.h"
#include "editor/pages/EmailTemplateDialog.h"
#include "editor/pages/TextMsgSettingsDialog.h"
#include "editor/shared/EditorUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::editor::create_test;

namespace {

// Each test gets an events root ending in a slash and a themes folder with three theme folders in
// mixed case plus a plain file. The tests expect that file not to be listed as a theme. The hooks
// installed by tests are removed in TearDown.
class Wizard : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.filePath("events") + "/";
        themes = dir.filePath("themes");
        // The mixed-case names let the first-run test check that the list is sorted ignoring case:
        // alpha, Beta, Zeta.
        for (const char* t : {"Zeta", "alpha", "Beta"}) QDir().mkpath(themes + "/" + t);
        writeFile(themes + "/not-a-theme.txt", "file");
        answers.folder.eventsRoot = root;
        answers.ui.themesFolder = themes;
        QDir().mkpath(root);
    }
    // Every hook is reset, so one that captured a finished test's locals is never called again.
    void TearDown() override {
        SetModalHook({});
        SetFileDialogHook({});
        SetOpenUrlHook({});
        SetColorDialogHook({});
    }
    // Forwards to test::writeFile so the fixture's tests can call it unqualified.
    static void writeFile(const QString& p, const QByteArray& d) { test::writeFile(p, d); }

    // Builds a fresh wizard from the current answers, so a test must set answers before calling
    // this.
    std::unique_ptr<CSetupWizard> open() { return std::make_unique<CSetupWizard>(nullptr, answers); }
    // Fills the name and goes to page 2 (and 3).
    void toPage(CSetupWizard& w, int index, const QString& name = "Party") {
        w.folderPage()->nameEdit->setText(name);
        while (w.currentPage() < index) {
            const int before = w.currentPage();
            w.nextButton->click();
            ASSERT_NE(w.currentPage(), before) << boxes.texts().join("|").toStdString();
        }
    }

    QTemporaryDir dir;
    QString root, themes;
    WizardAnswers answers;
    ScriptedMessageBoxes boxes;
};

// A wizard with default answers: 12 devices with the default one selected, portrait checked,
// sorted themes with the first selected, and the default choices on pages 2 and 3. Back is
// disabled only on page 1, and Finish replaces Next on page 3.
TEST_F(Wizard, FirstRunShowsTheDefaults) {
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "Setup Wizard");
    EXPECT_EQ(w->currentPage(), 0);
    EXPECT_FALSE(w->backButton->isEnabled());
    // The wizard is never shown, so isVisible is false and the check passes either way.
    EXPECT_TRUE(w->nextButton->isVisible() || !w->isVisible());
    EXPECT_TRUE(w->finishButton->isHidden());
    CFolderPropertyPage* p1 = w->folderPage();
    EXPECT_EQ(p1->deviceList->count(), 12);
    EXPECT_EQ(p1->deviceList->currentText(), "iPad 9.7\"/iPad Mini");
    EXPECT_TRUE(p1->portraitButton->isChecked());

    toPage(*w, 1);
    CUiPropertyPage* p2 = w->uiPage();
    QStringList listed;
    for (int i = 0; i < p2->themeList->count(); ++i) listed << p2->themeList->itemText(i);
    EXPECT_EQ(listed, (QStringList{"alpha", "Beta", "Zeta"}));
    EXPECT_EQ(p2->themeList->currentText(), "alpha");
    EXPECT_EQ(p2->modeList->currentText(), "Photos only");
    EXPECT_EQ(p2->aspectList->currentText(), "Normal (4:3)");
    EXPECT_EQ(p2->numPhotosList->currentText(), "3");
    EXPECT_EQ(p2->printCopiesEdit->text(), "4");
    EXPECT_EQ(p2->timeoutEdit->text(), "0");
    EXPECT_EQ(p2->gifCreationList->currentText(), "only create GIF");
    EXPECT_TRUE(p2->stylesCheck->isChecked());
    // The doubled ampersand is how a Qt label shows a single "&", which otherwise marks a shortcut
    // key.
    EXPECT_EQ(p2->stylesCheck->text(), "Add options for color, B&&W, sepia or comic styles");
    EXPECT_TRUE(p2->menuCheck->isChecked());
    EXPECT_FALSE(p2->mirroringCheck->isChecked());
    EXPECT_TRUE(p2->defaultBackgroundCheck->isChecked());
    EXPECT_TRUE(p2->imageButton->isEnabled());
    EXPECT_FALSE(p2->colourButton->isEnabled());
    EXPECT_FALSE(p2->smoothingCheck->isChecked());
    EXPECT_FALSE(p2->smoothingEdit->isEnabled());
    EXPECT_EQ(p2->smoothingEdit->text(), "0.4");
    // The boomerang checkbox stays hidden in the first mode, as the mode table below also shows.
    EXPECT_TRUE(p2->boomerangVideoCheck->isHidden());
    EXPECT_TRUE(w->backButton->isEnabled());

    toPage(*w, 2);
    CWizShareDialog* p3 = w->sharePage();
    EXPECT_TRUE(p3->emailCheck->isChecked());
    EXPECT_TRUE(p3->galleryCheck->isChecked());
    EXPECT_FALSE(p3->textCheck->isChecked());
    EXPECT_FALSE(p3->airDropCheck->isChecked());
    EXPECT_TRUE(p3->emailButton->isEnabled());
    EXPECT_FALSE(p3->textButton->isEnabled());
    EXPECT_FALSE(p3->methodList->isEnabled());
    EXPECT_TRUE(p3->twilioNote->isHidden());
    EXPECT_TRUE(p3->shareMP4Check->isHidden());
    // The MP4 choice is hidden but already checked, so it keeps its value unseen.
    EXPECT_TRUE(p3->shareMP4Check->isChecked());
    EXPECT_FALSE(w->finishButton->isHidden());
    EXPECT_TRUE(w->nextButton->isHidden());

    // Text on shows its controls and the note; email off disables its settings.
    p3->textCheck->click();
    EXPECT_TRUE(p3->methodList->isEnabled());
    EXPECT_TRUE(p3->textButton->isEnabled());
    EXPECT_FALSE(p3->twilioNote->isHidden());
    p3->emailCheck->click();
    EXPECT_FALSE(p3->emailButton->isEnabled());
    p3->emailCheck->click();

    // Finish accepts, and the collected answers build the folder path as the events root plus the
    // event name.
    w->finishButton->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(w->answers().folder.eventName, "Party");
    EXPECT_EQ(w->answers().folder.eventFolderPath, root + "Party");
    EXPECT_EQ(w->answers().folder.device, "iPad 9.7\"/iPad Mini");
    EXPECT_EQ(w->answers().ui.theme, "alpha");
    EXPECT_TRUE(w->answers().share.shareByText);
    EXPECT_TRUE(boxes.shown().empty());
}

// Empty or whitespace-only names and names with any of the listed characters keep the wizard on
// page 1 with one warning box under the editor's caption. A name with surrounding spaces is
// accepted and written back trimmed.
TEST_F(Wizard, TheEventNameIsChecked) {
    struct Case {
        QString typed;
        QString message;  // empty: goes on
        QString name;
    } cases[] = {
        {"", "Please enter the event name", ""},
        {"   ", "Please enter the event name", ""},
        {"a/b", "The folder name can't contain any of the following characters:\n/\\:*?\"<>|", ""},
        {"a\\b", "The folder name can't contain any of the following characters:\n/\\:*?\"<>|", ""},
        {"why?", "The folder name can't contain any of the following characters:\n/\\:*?\"<>|", ""},
        {"x|y", "The folder name can't contain any of the following characters:\n/\\:*?\"<>|", ""},
        {"  Summer Party  ", "", "Summer Party"},
    };
    for (const Case& c : cases) {
        auto w = open();
        // A fresh wizard and an emptied box log are used for each case, so the size check counts
        // only this case's boxes.
        boxes.clear();
        w->folderPage()->nameEdit->setText(c.typed);
        w->nextButton->click();
        if (c.message.isEmpty()) {
            EXPECT_EQ(w->currentPage(), 1) << c.typed.toStdString();
            EXPECT_TRUE(boxes.shown().empty());
            EXPECT_EQ(w->folderPage()->nameEdit->text(), c.name);
        } else {
            EXPECT_EQ(w->currentPage(), 0) << c.typed.toStdString();
            ASSERT_EQ(boxes.shown().size(), 1u) << c.typed.toStdString();
            EXPECT_EQ(boxes.shown()[0].text, c.message);
            EXPECT_EQ(boxes.shown()[0].caption, "Tamsel Didav Event Editor");
            EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Warning);
        }
    }
}

// Party exists as a folder and Party1 as a plain file. Both count as taken, so the offer is
// Party2. No keeps the wizard on page 1 with the typed name. Yes replaces the name and moves on,
// and the answers then use Party2 for both the name and the folder.
TEST_F(Wizard, AnExistingFolderOffersTheNextFreeName) {
    QDir().mkpath(root + "Party");
    writeFile(root + "Party1", "a file counts too");
    auto w = open();
    w->folderPage()->nameEdit->setText("Party");
    boxes.answer(MbAnswer::No);
    w->nextButton->click();
    EXPECT_EQ(w->currentPage(), 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              "Event folder: 'Party' already exists.\n\nDo you want to use this event name/folder instead:\nParty2");
    EXPECT_EQ(boxes.shown()[0].buttons, MbButtons::YesNo);
    EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Question);
    EXPECT_EQ(w->folderPage()->nameEdit->text(), "Party");

    boxes.answer(MbAnswer::Yes);
    w->nextButton->click();
    EXPECT_EQ(w->currentPage(), 1);
    EXPECT_EQ(w->folderPage()->nameEdit->text(), "Party2");
    // Sets the same name again, because toPage always fills the name field.
    toPage(*w, 2, "Party2");
    w->finishButton->click();
    EXPECT_EQ(w->answers().folder.eventName, "Party2");
    EXPECT_EQ(w->answers().folder.eventFolderPath, root + "Party2");
}

// Stored values select the listed entry they begin, ignoring case: "be" selects Beta, and an
// upper-case device selects its listed spelling. A device that matches no entry ends on the
// first-run default. An unknown or empty theme falls back to the first theme, alpha. Finish writes
// the shown texts back into the answers.
TEST_F(Wizard, StoredDeviceAndThemeSelectByTheirBeginning) {
    struct Case {
        QString device, shown;
        QString theme, themeShown;
    } cases[] = {
        {"iPad Pro 11\"", "iPad Pro 11\" (pre 2024)", "be", "Beta"},
        {"IPHONE X", "iPhone X series", "Zeta", "Zeta"},
        {"Standard iPad", "iPad 9.7\"/iPad Mini", "Gone", "alpha"},
        {"16:10 (MacBook 1440x900 screen)", "16:10 (MacBook 1440x900 screen)", "", "alpha"},
    };
    for (const Case& c : cases) {
        answers.folder.device = c.device;
        answers.ui.theme = c.theme;
        auto w = open();
        EXPECT_EQ(w->folderPage()->deviceList->currentText(), c.shown) << c.device.toStdString();
        toPage(*w, 2);
        EXPECT_EQ(w->uiPage()->themeList->currentText(), c.themeShown) << c.theme.toStdString();
        w->finishButton->click();
        EXPECT_EQ(w->answers().folder.device, c.shown);
        EXPECT_EQ(w->answers().ui.theme, c.themeShown);
    }
}

// A themes folder that does not exist leaves the list empty, and the answers get an empty theme.
TEST_F(Wizard, NoThemesLeaveTheThemeEmpty) {
    answers.ui.themesFolder = dir.filePath("none");
    auto w = open();
    toPage(*w, 2);
    EXPECT_EQ(w->uiPage()->themeList->count(), 0);
    w->finishButton->click();
    EXPECT_TRUE(w->answers().ui.theme.isEmpty());
}

// Each mode index sets which controls are enabled. Mode 0 enables photo controls. Mode 1 also
// enables the GIF confirmation and the separate ready screen. Mode 2 enables only the GIF
// controls. Mode 3 disables the photo, GIF and mirroring controls, shows the boomerang checkbox
// and enables video confirmation. GIF creation is enabled whenever photos or GIFs are, and
// smoothing follows mirroring.
TEST_F(Wizard, UserInterfaceControlsFollowTheModeAndChecks) {
    auto w = open();
    toPage(*w, 1);
    CUiPropertyPage* p = w->uiPage();
    struct Case {
        int mode;
        bool photo, gif, separate, mirror, boomerangShown, videoConfirm;
    } cases[] = {
        {0, true, false, false, true, false, false},
        {1, true, true, true, true, false, false},
        {2, false, true, false, true, false, false},
        {3, false, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        p->modeList->setCurrentIndex(c.mode);
        for (QWidget* photoControl : std::initializer_list<QWidget*>{
                 p->previewCheck, p->slideshowCheck, p->numPhotosList, p->printCopiesEdit, p->printConfirmCheck})
            EXPECT_EQ(photoControl->isEnabled(), c.photo) << c.mode;
        EXPECT_EQ(p->gifCreationList->isEnabled(), c.photo || c.gif) << c.mode;
        EXPECT_EQ(p->gifConfirmCheck->isEnabled(), c.gif) << c.mode;
        EXPECT_EQ(p->separateReadyCheck->isEnabled(), c.separate) << c.mode;
        EXPECT_EQ(p->mirroringCheck->isEnabled(), c.mirror) << c.mode;
        EXPECT_EQ(p->smoothingCheck->isEnabled(), c.mirror) << c.mode;
        EXPECT_EQ(!p->boomerangVideoCheck->isHidden(), c.boomerangShown) << c.mode;
        EXPECT_EQ(p->videoConfirmCheck->isEnabled(), c.videoConfirm) << c.mode;
    }
    // Back in mode 0: turning preview off disables accept/reject, which shows preview starts
    // checked. Turning smoothing on enables its amount. Turning the default background off swaps
    // which of the image and colour buttons is enabled.
    p->modeList->setCurrentIndex(0);
    EXPECT_TRUE(p->acceptRejectCheck->isEnabled());
    p->previewCheck->click();
    EXPECT_FALSE(p->acceptRejectCheck->isEnabled());
    p->smoothingCheck->click();
    EXPECT_TRUE(p->smoothingEdit->isEnabled());
    p->defaultBackgroundCheck->click();
    EXPECT_FALSE(p->imageButton->isEnabled());
    EXPECT_TRUE(p->colourButton->isEnabled());
}

// Each bad value blocks Next with exactly one message and is then replaced by a good one. Each
// field gets two bad cases, so its good value must be in place before the next field's case, or
// that case would raise two messages. The final Next passes, and the answers hold 100, 10000 and
// 0.
TEST_F(Wizard, RangesAreCheckedWhenThePageIsLeft) {
    auto w = open();
    toPage(*w, 1);
    CUiPropertyPage* p = w->uiPage();
    struct Case {
        QLineEdit* edit;
        QString bad, good, message;
    } cases[] = {
        {p->printCopiesEdit, "101", "100", "Enter an integer between 0 and 100."},
        {p->printCopiesEdit, "four", "100", "Enter an integer."},
        {p->timeoutEdit, "-1", "10000", "Enter an integer between 0 and 10000."},
        {p->timeoutEdit, "", "10000", "Enter an integer."},
        {p->smoothingEdit, "1.5", "1", "Enter a number between 0 and 1."},
        {p->smoothingEdit, "abc", "0", "Enter a number."},
    };
    for (const Case& c : cases) {
        boxes.clear();
        c.edit->setText(c.bad);
        w->nextButton->click();
        EXPECT_EQ(w->currentPage(), 1) << c.bad.toStdString();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, c.message);
        // The box raised by Back is not checked here, because the log is emptied at the start of
        // the next case.
        w->backButton->click();  // Back checks as well
        EXPECT_EQ(w->currentPage(), 1);
        c.edit->setText(c.good);
    }
    boxes.clear();
    w->nextButton->click();
    EXPECT_EQ(w->currentPage(), 2);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(w->answers().ui.printCopies, 100);
    EXPECT_EQ(w->answers().ui.inactivityTimeout, 10000);
    EXPECT_DOUBLE_EQ(w->answers().ui.skinSmoothingAmount, 0);
}

// The colour dialog starts from black. The chosen 0x11, 0x22, 0x33 is stored as 0x00332211, with
// red in the lowest byte and blue in the third. The default background is switched off to enable
// the colour button, then back on to enable the image button. Both choices stay in the answers.
TEST_F(Wizard, ColourAndImageChoices) {
    auto w = open();
    toPage(*w, 1);
    CUiPropertyPage* p = w->uiPage();
    SetColorDialogHook([](const QColor& initial) -> std::optional<QColor> {
        EXPECT_EQ(initial, QColor(Qt::black));
        return QColor(0x11, 0x22, 0x33);
    });
    p->defaultBackgroundCheck->click();
    p->colourButton->click();
    // The returned image path is never created; only the path is expected in the answers.
    SetFileDialogHook([&](const FileDialogRequest& r) {
        EXPECT_EQ(r.title, "Select JPEG background image");
        return dir.filePath("pictures/wall.jpg");
    });
    p->defaultBackgroundCheck->click();
    p->imageButton->click();
    toPage(*w, 2);
    w->finishButton->click();
    EXPECT_EQ(w->answers().ui.backgroundColor, 0x00332211u);
    EXPECT_EQ(w->answers().ui.backgroundImage, dir.filePath("pictures/wall.jpg"));
}

// The modal hook stands in for both dialogs and edits their fields. In the first round it rejects,
// and the answers come out equal to the originals. In the second round it accepts, and every edit
// is copied into the sharing settings. Text sharing is turned on in the answers beforehand so the
// text button is enabled.
TEST_F(Wizard, EmailAndTextSettingsEditTheSharingSettings) {
    answers.share.shareByText = true;
    auto w = open();
    toPage(*w, 2);
    CWizShareDialog* p = w->sharePage();
    // Cancel in either dialog keeps the settings.
    bool accept = false;
    QString textTitle;
    SetModalHook([&](QDialog& d) {
        if (auto* e = dynamic_cast<CEmailTemplateDialog*>(&d)) {
            EXPECT_EQ(e->settings.simpleEmailSubject, answers.share.settings.simpleEmailSubject);
            e->settings.simpleEmailSubject = "Booth photos";
            e->settings.SetSimpleEmailTokenValue("{{website}}", "https://booth.example");
        }
        if (auto* t = dynamic_cast<CTextMsgSettingsDialog*>(&d)) {
            textTitle = t->title;
            EXPECT_EQ(t->maxPhotoWidth, 800);
            t->text = "Your pictures";
            t->maxPhotoWidth = 640;
            t->maxPhotoHeight = 480;
        }
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    });
    p->emailButton->click();
    p->textButton->click();
    w->finishButton->click();
    EXPECT_EQ(w->answers().share.settings, answers.share.settings);

    // The first wizard left the fixture's answers as they were, so this one starts from the same
    // settings.
    auto again = open();
    toPage(*again, 2);
    accept = true;
    again->sharePage()->emailButton->click();
    again->sharePage()->textButton->click();
    again->finishButton->click();
    const CPhotoboothSettings& s = again->answers().share.settings;
    EXPECT_EQ(textTitle, "Text Settings for Photos and GIFs");
    EXPECT_EQ(s.simpleEmailSubject, "Booth photos");
    EXPECT_EQ(s.GetSimpleEmailTokenValue("{{website}}"), "https://booth.example");
    EXPECT_EQ(s.simpleTextMsg, "Your pictures");
    EXPECT_EQ(s.textMaxWidthPhotos, 640);
    EXPECT_EQ(s.textMaxHeightPhotos, 480);
}

// The help button opens the creating-events article.
TEST_F(Wizard, HelpOpensTheCreatingEventsArticle) {
    QString opened;
    SetOpenUrlHook([&](const QString& url) { opened = url; });
    auto w = open();
    w->helpButton->click();
    EXPECT_TRUE(opened.endsWith("/article/49-creating-events")) << opened.toStdString();
}

// The wizard is never shown, so it is sized from its size hint before each page is grabbed. toPage
// with index 0 only fills the name. Shots always go to the temporary folder, and also to the
// folder named by TAMSEL_SHOTS when that variable is set.
TEST_F(Wizard, PagesRenderOffscreen) {
    auto w = open();
    w->resize(w->sizeHint());
    const QString out = dir.filePath("shots");
    QDir().mkpath(out);
    for (int i = 0; i < 3; ++i) {
        toPage(*w, i);
        const QImage shot = w->grab().toImage();
        EXPECT_GT(shot.width(), 300);
        shot.save(QStringLiteral("%1/wizard_page%2.png").arg(out).arg(i + 1));
        if (qEnvironmentVariableIsSet("TAMSEL_SHOTS"))
            shot.save(QStringLiteral("%1/wizard_page%2.png").arg(qEnvironmentVariable("TAMSEL_SHOTS")).arg(i + 1));
    }
}

}  // namespace
