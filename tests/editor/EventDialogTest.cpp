// The event dialog: its layouts and pages, the choice of a settings file (with the copy into the
// event folder) and the prize settings (its OK checks: tests/appcore/EventFormTest.cpp).
#include "LifecycleTestSupport.h"

#include "common/Cipher.h"
#include "common/ui/MessageBox.h"
#include "editor/app/EventDialog.h"
#include "editor/app/PrizeEditor.h"
#include "editor/app/PrizesDlg.h"
#include "editor/shared/EditorUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::editor::lifecycle_test;
using tamsel::test::writeFile;

namespace {

// Shares the event folder fixture. Each test builds its own CEventDialog, and any message box
// shown during a test goes to the scripted boxes instead of the screen.
class EventDialogFixture : public EventFolderFixture {
protected:
    // The file dialog hook and the modal hook are global, so they are reset here. Otherwise a
    // lambda that captures a finished test's locals would answer the next test's dialogs.
    void TearDown() override {
        SetFileDialogHook({});
        SetModalHook({});
    }

    // Records each message box shown (text, caption, icon) and gives any scripted answer. Tests
    // check it is empty to prove no error was raised.
    ScriptedMessageBoxes boxes;
};

// ---- the window ----------------------------------------------------------------------------

TEST_F(EventDialogFixture, OnePortraitProfileOpensInTheSimpleLayout) {
    // A single profile with only a portrait path is the case that opens in the simple layout.
    event.profiles = {CProfile{}};
    event.profiles[0].id = 1;
    event.profiles[0].portrait = "portrait/settings.xml";
    CEventDialog dlg(nullptr, &titles);
    dlg.event = event;
    QList<bool> edited;
    // Records the orientation flag of each settings sheet run. Returning false means the sheet is
    // cancelled, so the event stays unchanged.
    dlg.runSettingsSheet = [&](CPhotoboothSettings&, bool landscape) {
        edited << landscape;
        return false;
    };
    dlg.OnInitDialog();
    EXPECT_TRUE(dlg.isSimpleLayout());
    EXPECT_EQ(dlg.editEventSettingsButton()->text(), "Edit event settings...\n(portrait screen orientation)");
    EXPECT_TRUE(dlg.editEventSettingsButton()->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.pageCombo()->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.regenerateButton()->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.windowTitle(), "Edit Event - " + folder + "/event_info.xml");
    // In the simple layout the button edits the one portrait profile, so the sheet gets landscape
    // == false.
    dlg.OnEditEventSettings();
    EXPECT_EQ(edited, QList<bool>({false}));

    // The advanced layout starts on page 0, so the headings number profiles 1 to 10.
    dlg.OnShowAdvancedSettings();
    EXPECT_FALSE(dlg.isSimpleLayout());
    EXPECT_FALSE(dlg.editEventSettingsButton()->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.pageCombo()->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.landscapeHeading()->text(), "Landscape profiles 1 to 10");
}

TEST_F(EventDialogFixture, BothPathsOrNoProfileOpenInTheAdvancedLayout) {
    // An event with no folder yet gets the "New Event" title instead of the event_info.xml path.
    CEventDialog none(nullptr, &titles);
    CEventInfo fresh;
    fresh.eventsRoot = root;
    none.event = fresh;
    none.OnInitDialog();
    EXPECT_FALSE(none.isSimpleLayout());
    EXPECT_EQ(none.windowTitle(), "New Event");

    // Once a profile has both orientations, the simple button could not say which one to edit, so
    // the advanced layout is used.
    event.profiles = {CProfile{}};
    event.profiles[0].id = 1;
    event.profiles[0].portrait = "portrait/settings.xml";
    event.profiles[0].landscape = "landscape/settings.xml";
    CEventDialog both(nullptr, &titles);
    both.event = event;
    both.OnInitDialog();
    EXPECT_FALSE(both.isSimpleLayout());
    EXPECT_EQ(both.landscapeHeading()->text(), "Landscape profiles");  // the template's text at first
}

// Ten rows per page: page 0 holds profiles 1–10, page 2 holds 21–30. Profile 31 has no row on any
// page.
TEST_F(EventDialogFixture, ThirdPageShowsRows21To30AndProfile31IsDropped) {
    for (int id : {3, 22, 31}) {
        CProfile p;
        p.id = id;
        p.landscape = "landscape/settings.xml";
        event.profiles.append(p);
    }
    CEventDialog dlg(nullptr, &titles);
    dlg.event = event;
    dlg.OnInitDialog();
    dlg.pageCombo()->setCurrentIndex(2);
    EXPECT_EQ(dlg.profilePage, 2);
    EXPECT_EQ(dlg.landscapeHeading()->text(), "Landscape profiles 21 to 30");
    EXPECT_EQ(dlg.portraitHeading()->text(), "Portrait profiles 21 to 30");
    // Row labels are 1-based, but rowEdit takes a zero-based row index. So rowEdit(21, …) is
    // profile 22 and rowEdit(24, …) is profile 25.
    EXPECT_EQ(dlg.rowNumberLabel(0)->text(), "21");
    EXPECT_EQ(dlg.rowNumberLabel(9)->text(), "30");
    EXPECT_TRUE(dlg.rowEdit(21, true)->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.rowEdit(2, true)->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.rowEdit(21, true)->text(), "landscape/settings.xml");
    // A backslash path is typed in to show that OK stores it with forward slashes.
    dlg.rowEdit(24, false)->setText("portrait\\settings.xml");
    dlg.OnOK();
    EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    QList<int> ids;
    for (const CProfile& p : dlg.event.profiles) ids << p.id;
    // OK rebuilds the profiles from the rows in id order. The new row 25 is added, and 31 is lost
    // because no row held it.
    EXPECT_EQ(ids, QList<int>({3, 22, 25}));
    EXPECT_EQ(dlg.event.profiles[2].portrait, "portrait/settings.xml");
}

TEST_F(EventDialogFixture, RefusedOkKeepsWhatWasTyped) {
    CEventDialog dlg(nullptr, &titles);
    dlg.event = event;
    dlg.OnInitDialog();
    // Index 3 picks a default profile with no row, which OK refuses.
    dlg.defaultProfileCombo()->setCurrentIndex(3);
    dlg.nameEdit()->setText("Typed");
    dlg.OnOK();
    EXPECT_EQ(boxes.texts(), QStringList({"Error no profile defined for default profile"}));
    EXPECT_EQ(boxes.shown()[0].caption, "Tamsel Didav Event Editor");
    EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Error);
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    // A refused OK leaves the widgets as typed and does not copy them into event. The title stays
    // the fixture's "Party".
    EXPECT_EQ(dlg.nameEdit()->text(), "Typed");
    EXPECT_EQ(dlg.event.title, "Party");
}

TEST_F(EventDialogFixture, PasswordIsShownDecryptedAndHiddenUnlessAsked) {
    // The event stores the password encrypted; the edit shows the decrypted text.
    event.password = EncryptString("pw");
    CEventDialog dlg(nullptr, &titles);
    dlg.event = event;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.passwordEdit()->text(), "pw");
    EXPECT_EQ(dlg.passwordEdit()->echoMode(), QLineEdit::Password);
    dlg.showPasswordCheck()->click();
    EXPECT_EQ(dlg.passwordEdit()->echoMode(), QLineEdit::Normal);
    // The prize settings button follows the prize mode check box.
    EXPECT_FALSE(dlg.prizeSettingsButton()->isEnabled());
    dlg.prizeModeCheck()->click();
    EXPECT_TRUE(dlg.prizeSettingsButton()->isEnabled());
}

TEST_F(EventDialogFixture, PrizeSettingsAreKeptOnlyOnOk) {
    event.prizes = {CPrize{}};
    CEventDialog dlg(nullptr, &titles);
    dlg.event = event;
    dlg.OnInitDialog();
    int answer = QDialog::Rejected;
    // Stands in for the modal run of the prizes dialog. It adds one prize through an editor that
    // is OK'd at once, then returns the scripted answer.
    SetModalHook([&](QDialog& d) {
        auto* prizes = dynamic_cast<CPrizesDlg*>(&d);
        if (!prizes) return int(QDialog::Rejected);
        prizes->runPrizeEditor = [](CEditPrizeDlg& ed) {
            ed.OnInitDialog();
            ed.OnOK();
            return ed.result() == QDialog::Accepted;
        };
        prizes->OnAddPrize();
        return answer;
    });
    // Rejected: the prize added inside the dialog is thrown away and the event keeps its one
    // prize.
    dlg.OnPrizeSettings();
    EXPECT_EQ(dlg.event.prizes.size(), 1);
    answer = QDialog::Accepted;
    // Accepted: the dialog's list replaces event.prizes. The added prize gets the default numbered
    // description, #2 because one prize already existed.
    dlg.OnPrizeSettings();
    ASSERT_EQ(dlg.event.prizes.size(), 2);
    EXPECT_EQ(dlg.event.prizes[1].description, "Prize #2");
}

// Regeneration reads event.profiles, not the rows on screen. It passes absolute paths, landscape
// before portrait.
TEST_F(EventDialogFixture, RegenerateUsesTheStoredProfiles) {
    CProfile p;
    p.id = 1;
    p.landscape = "landscape/settings.xml";
    p.portrait = "portrait/settings.xml";
    event.profiles = {p};
    CEventDialog dlg(nullptr, &titles);
    dlg.event = event;
    QStringList got;
    dlg.runManifestDialog = [&](const QStringList& paths) { got = paths; };
    dlg.OnInitDialog();
    dlg.rowEdit(5, true)->setText("typed/settings.xml");  // typed rows are not used
    dlg.OnRegenerateManifests();
    EXPECT_EQ(got, QStringList({folder + "/landscape/settings.xml", folder + "/portrait/settings.xml"}));
}

// The link sits inside the event folder but points out of it. The check must resolve the link, not
// just compare the relative text.
TEST_F(EventDialogFixture, RegenerateRefusesAProfileFolderLinkedOutOfTheEvent) {
    writeSettings(tmp.path() + "/elsewhere/settings.xml");
    ASSERT_TRUE(QFile::link(tmp.path() + "/elsewhere", folder + "/linked"));
    CProfile p;
    p.id = 1;
    p.landscape = "landscape/settings.xml";
    p.portrait = "linked/settings.xml";
    event.profiles = {p};
    CEventDialog dlg(nullptr, &titles);
    dlg.event = event;
    bool ran = false;
    dlg.runManifestDialog = [&](const QStringList&) { ran = true; };
    dlg.OnInitDialog();
    dlg.OnRegenerateManifests();
    // The manifest dialog is never reached; the check fails first and shows the error instead.
    EXPECT_FALSE(ran);
    EXPECT_EQ(boxes.texts(), QStringList({"ERROR: profile path leads outside the event folder: linked/settings.xml"}));
}

// ---- choosing a settings file ----------------------------------------------------------------

class EventDialogChoose : public EventDialogFixture {
protected:
    // Each choose test starts from an initialised dialog on the fixture's event, built after the
    // base SetUp has made the folder.
    void SetUp() override {
        EventDialogFixture::SetUp();
        dlg = std::make_unique<CEventDialog>(nullptr, &titles);
        dlg->event = event;
        dlg->OnInitDialog();
    }
    // Scripts the file dialog to return path and records its request, then presses the choose
    // button of row k for the given orientation.
    void choose(const QString& path, int k, bool landscape) {
        // Cleared first so the request seen is only from this call.
        chosenRequest = {};
        SetFileDialogHook([this, path](const FileDialogRequest& r) {
            chosenRequest = r;
            return path;
        });
        dlg->OnChooseButton(k, landscape);
    }
    std::unique_ptr<CEventDialog> dlg;
    FileDialogRequest chosenRequest;
};

// A file under the event folder is stored relative to it. The file dialog opens in the event
// folder, with the orientation in its title.
TEST_F(EventDialogChoose, AFileInASubfolderBecomesARelativeRowPath) {
    choose(folder + "/portrait/settings.xml", 0, false);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(dlg->rows[0].portrait, "portrait/settings.xml");
    EXPECT_EQ(dlg->rowEdit(0, false)->text(), "portrait/settings.xml");
    EXPECT_EQ(chosenRequest.title, "Select photo booth settings file (portrait)");
    EXPECT_EQ(chosenRequest.folder, folder);

    // A settings file directly in the event folder is accepted too, giving just "settings.xml".
    writeSettings(folder + "/settings.xml");  // no images: landscape
    choose(folder + "/settings.xml", 1, true);
    EXPECT_EQ(dlg->rows[1].landscape, "settings.xml");
}

TEST_F(EventDialogChoose, TheWrongOrientationIsRefused) {
    dlg->rows[0].landscape = "kept";
    // UpdateData(false) pushes rows into the widgets, so the refusal can be seen not to overwrite
    // "kept".
    dlg->UpdateData(false);
    // The fixture's portrait settings chosen for a landscape row must be refused.
    choose(folder + "/portrait/settings.xml", 0, true);
    EXPECT_EQ(boxes.texts(), QStringList({"ERROR: the selected settings are for portrait orientation and cannot be "
                                          "assigned to a landscape profile\n"}));
    EXPECT_EQ(dlg->rows[0].landscape, "kept");
}

TEST_F(EventDialogChoose, AFileOutsideIsCopiedInOnRequest) {
    const QString outside = root + "Party2/portrait/settings.xml";  // beside, name begins alike
    writeSettings(outside);
    writeReadyImage(root + "Party2/portrait", false);

    // Declining the copy offer leaves the row empty.
    boxes.answer(MbAnswer::No);
    choose(outside, 2, false);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts()[0], "WARNING: the settings folder must be in a subfolder of the event's folder:\n" +
                                    folder + "\n\nDo you want to copy it to the event's folder?");
    EXPECT_EQ(dlg->rows[2].portrait, "");

    boxes.clear();
    // Runs the copy dialog. The suggested subfolder is empty because "portrait" is already taken
    // in the event folder, so "portrait2" is typed in.
    SetModalHook([&](QDialog& d) {
        auto* copy = dynamic_cast<CCopyProfileDlg*>(&d);
        if (!copy) return int(QDialog::Rejected);
        copy->OnInitDialog();
        EXPECT_EQ(copy->subfolderEdit()->text(), "");  // portrait exists in the event folder
        copy->subfolderEdit()->setText("portrait2");
        return runCopyToEnd(*copy, copy->copyButton());
    });
    choose(outside, 2, false);
    // After the copy the row points at the copied settings, and the ready image came along with
    // them.
    EXPECT_EQ(dlg->rows[2].portrait, "portrait2/settings.xml");
    EXPECT_TRUE(QFileInfo::exists(folder + "/portrait2/ready.png"));
}

TEST_F(EventDialogChoose, AFailedCopyLeavesTheRowAsItWas) {
    const QString outside = tmp.path() + "/other/p/settings.xml";
    writeSettings(outside);
    writeReadyImage(tmp.path() + "/other/p", false);
    dlg->rows[0].portrait = "portrait/settings.xml";
    dlg->UpdateData(false);
    // No subfolder is typed here, so the copy goes to "p", named after the source folder.
    SetModalHook([&](QDialog& d) {
        auto* copy = dynamic_cast<CCopyProfileDlg*>(&d);
        if (!copy) return int(QDialog::Rejected);
        copy->OnInitDialog();
        // Writes a file into the target just as ready.png is about to be copied, so the copy fails
        // partway through.
        copy->workerStatusHook = [&](const QString& s) {
            if (s == "Copying: ready.png") writeFile(folder + "/p/ready.png", "in the way");
        };
        return runCopyToEnd(*copy, copy->copyButton());
    });
    choose(outside, 0, false);
    // A failed copy must not replace the row's earlier value.
    EXPECT_EQ(dlg->rows[0].portrait, "portrait/settings.xml");
}

}  // namespace
