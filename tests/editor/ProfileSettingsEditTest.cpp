// Editing one profile's settings: the sheet runs on a working copy; closing it compares,
// asks to save or to update the manifest, and writes the file and its manifest.
#include "LifecycleTestSupport.h"

#include "common/ui/MessageBox.h"
#include "editor/app/EventDialog.h"
#include "editor/app/SettingsPropertySheet.h"
#include "editor/model/PhotoboothSettings.h"
#include "editor/shared/EditorUi.h"
#include "editor/sync/FolderManifest.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::editor::lifecycle_test;
using tamsel::test::readFile;
using tamsel::test::writeFile;

namespace {

class ProfileSettingsEdit : public ::testing::Test {
protected:
    void SetUp() override {
        folder = tmp.path() + "/events/Party";
        path = folder + "/portrait/settings.xml";
        CPhotoboothSettings defaults;
        QDir().mkpath(folder + "/portrait");
        ASSERT_TRUE(defaults.SaveFile(path));
        writeFile(folder + "/portrait/ready.png", "image bytes");
        original = readFile(path);
    }

    // A sheet that changes printsFolder (or nothing) and ends with OK (or Cancel).
    ProfileSettingsEditor::RunSheet sheet(const QString& newPrintsFolder, bool ok = true) {
        return [this, newPrintsFolder, ok](CPhotoboothSettings& working, bool landscape) {
            seenPath = working.settingsPath;
            seenLandscape = landscape;
            if (!newPrintsFolder.isEmpty()) working.printsFolder = newPrintsFolder;
            return ok;
        };
    }

    QTemporaryDir tmp;
    QString folder, path;
    QByteArray original;
    QString seenPath;
    bool seenLandscape = true;
    ScriptedMessageBoxes boxes;
};

// With a manifest that already matches, an edit that changes nothing returns false and shows no
// box. The sheet must still have run on the file's own path with the landscape flag passed as
// false.
TEST_F(ProfileSettingsEdit, UnchangedWithAnUpToDateManifestAsksNothing) {
    // The manifest is written up front so the editor finds it up to date. A false return here
    // stops the test.
    ASSERT_TRUE(WriteFolderManifest(path));
    EXPECT_FALSE(ProfileSettingsEditor::edit(nullptr, path, false, sheet({})));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(seenPath, path);
    EXPECT_FALSE(seenLandscape);
}

// The settings are unchanged, but the manifest is missing, so the editor's only question is about
// the manifest. Answering Yes writes manifest.xml beside the settings file and leaves the settings
// bytes as they were. CheckFolderManifest reports false once the manifest matches, which the save
// test below relies on too.
TEST_F(ProfileSettingsEdit, UnchangedWithoutManifestOffersToWriteIt) {
    boxes.answer(MbAnswer::Yes);
    ProfileSettingsEditor::edit(nullptr, path, false, sheet({}));
    EXPECT_EQ(boxes.texts(), QStringList({"Update manifest file?"}));
    EXPECT_TRUE(QFileInfo::exists(folder + "/portrait/manifest.xml"));
    EXPECT_FALSE(CheckFolderManifest(path));
    EXPECT_EQ(readFile(path), original);
}

// Answering No to the save question makes edit return false. Neither the settings file nor a
// manifest is written.
TEST_F(ProfileSettingsEdit, NoToSaveChangesLeavesFileAndManifestAlone) {
    boxes.answer(MbAnswer::No);
    EXPECT_FALSE(ProfileSettingsEditor::edit(nullptr, path, false, sheet("other")));
    EXPECT_EQ(boxes.texts(), QStringList({"Save changes?"}));
    EXPECT_EQ(readFile(path), original);
    EXPECT_FALSE(QFileInfo::exists(folder + "/portrait/manifest.xml"));
}

// Answering Yes makes edit return true. The changed field is read back from disk, and the manifest
// written with it matches the folder.
TEST_F(ProfileSettingsEdit, YesSavesTheSettingsAndTheManifest) {
    boxes.answer(MbAnswer::Yes);
    EXPECT_TRUE(ProfileSettingsEditor::edit(nullptr, path, false, sheet("other")));
    CPhotoboothSettings reread;
    reread.LoadFile(path);
    EXPECT_EQ(reread.printsFolder, "other");
    EXPECT_FALSE(CheckFolderManifest(path));
}

// A sheet that returns false counts as Cancel: no question is asked and the file keeps its bytes.
TEST_F(ProfileSettingsEdit, CancelInTheSheetChangesNothing) {
    EXPECT_FALSE(ProfileSettingsEditor::edit(nullptr, path, false, sheet("other", false)));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(readFile(path), original);
}

// Three failures, each of which returns false and shows exactly one error-icon box, in this order:
// a missing file (its message carries the path after a newline), text that does not parse as XML,
// and well-formed XML that is not a settings file.
TEST_F(ProfileSettingsEdit, FailuresAreShown) {
    EXPECT_FALSE(ProfileSettingsEditor::edit(nullptr, folder + "/missing/settings.xml", true, sheet({})));
    writeFile(folder + "/bad/settings.xml", "<<");
    EXPECT_FALSE(ProfileSettingsEditor::edit(nullptr, folder + "/bad/settings.xml", true, sheet({})));
    writeFile(folder + "/other/settings.xml", "<something/>");
    EXPECT_FALSE(ProfileSettingsEditor::edit(nullptr, folder + "/other/settings.xml", true, sheet({})));
    EXPECT_EQ(boxes.texts(),
              QStringList({"Error, file not found:\n" + folder + "/missing/settings.xml",
                           "settings file is not a valid XML file", "XML file is not a photo booth settings file"}));
    for (const MessageRequest& r : boxes.shown()) EXPECT_EQ(r.icon, MbIcon::Error);
}

// A whitespace-only path is dropped without a box. A path containing ".." is refused with an error
// even though it resolves back into the same event folder. A backslash-separated relative path is
// accepted and runs the sheet exactly once. The hook returns false, so nothing is ever saved here.
TEST_F(ProfileSettingsEdit, TheEventDialogEditsOnlyInsideTheEventFolder) {
    CEventDialog dlg(nullptr, nullptr);
    // eventsRoot ends with a slash, so the folder name is appended directly.
    dlg.event.eventsRoot = tmp.path() + "/events/";
    dlg.event.folderName = "Party";
    dlg.event.title = "Party";
    int sheets = 0;
    dlg.runSettingsSheet = [&](CPhotoboothSettings&, bool) {
        ++sheets;
        return false;
    };
    // The dialog is initialised before any edit, as it would be when shown.
    dlg.OnInitDialog();
    dlg.EditProfileSettings("   ", true);
    dlg.EditProfileSettings("../Party/portrait/settings.xml", false);
    EXPECT_EQ(sheets, 0);
    EXPECT_EQ(boxes.texts(),
              QStringList({"ERROR: profile path leads outside the event folder: ../Party/portrait/settings.xml"}));
    dlg.EditProfileSettings("portrait\\settings.xml", false);
    EXPECT_EQ(sheets, 1);
}

// ---- the sheet -----------------------------------------------------------------------------

class TestPage : public SettingsPage {
public:
    // The page keeps a pointer to a flag rather than a copy, so a test can change whether the page
    // accepts after the sheet is built. The flag must outlive the page.
    TestPage(CPhotoboothSettings* s, const bool* accept) : SettingsPage(s), accept_(accept) {}
    // The working settings are written only when the page accepts, so "from page" in printsFolder
    // proves a page was left or closed successfully. The return value decides whether the tab may
    // be left and whether OK may close the sheet.
    bool OnKillActive() override {
        if (*accept_) settings()->printsFolder = "from page";
        return *accept_;
    }
    const bool* accept_;
};

// The global page registry is saved, emptied and restored at the end, so other tests still see
// their pages. An ASSERT failure would skip the restore. With no pages registered, the sheet shows
// a single QLabel placeholder and OK still accepts. Pages registered as 60 then 10 come out as
// General then Share, so tabs follow the number, not the registration order.
TEST(ProfileSettingsSheet, RegisteredPagesInOrderAndPlaceholderWithoutAny) {
    const auto saved = settingsPageRegistry();
    settingsPageRegistry().clear();
    CPhotoboothSettings working;
    {
        CMyPropertySheet empty("Photo Didav Settings (portrait)", nullptr, "https://help/x");
        empty.AddRegisteredSettingsPages(&working);
        EXPECT_EQ(empty.pageCount(), 1);
        EXPECT_NE(dynamic_cast<QLabel*>(empty.tabs()->widget(0)), nullptr);
        empty.OnOK();
        EXPECT_EQ(empty.result(), QDialog::Accepted);
    }
    bool acceptShare = false;
    // Static storage lets the lambda below, which captures nothing, still refer to this flag and
    // hand its address to the page.
    static const bool yes = true;
    registerSettingsPage(
        {60, "Share", [&](CPhotoboothSettings* s, QWidget*) { return new TestPage(s, &acceptShare); }});
    registerSettingsPage({10, "General", [](CPhotoboothSettings* s, QWidget*) { return new TestPage(s, &yes); }});
    CMyPropertySheet sheet("Photo Didav Settings (portrait)", nullptr, "https://help/x");
    sheet.AddRegisteredSettingsPages(&working);
    ASSERT_EQ(sheet.pageCount(), 2);
    EXPECT_EQ(sheet.tabs()->tabText(0), "General");
    EXPECT_EQ(sheet.tabs()->tabText(1), "Share");
    // The sheet is shown so tab changes go through the same page-leaving checks as on screen.
    sheet.show();
    sheet.tabs()->setCurrentIndex(1);  // General is left (and accepts), Share is shown
    sheet.tabs()->setCurrentIndex(0);  // the Share page refuses to be left: it stays shown
    EXPECT_EQ(sheet.tabs()->currentIndex(), 1);
    sheet.OnOK();  // ... and so does the sheet
    EXPECT_NE(sheet.result(), QDialog::Accepted);
    EXPECT_TRUE(sheet.isVisible());
    acceptShare = true;
    sheet.OnOK();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(working.printsFolder, "from page");
    // The registry returns to its state before this test, including pages registered elsewhere.
    settingsPageRegistry() = saved;
}

// F1 opens the help address given to the sheet's constructor. The URL hook is cleared before the
// check, so later tests do not record into this local list.
TEST(ProfileSettingsSheet, F1OpensTheSheetsHelpAddress) {
    QStringList opened;
    SetOpenUrlHook([&](const QString& u) { opened << u; });
    CMyPropertySheet sheet("Photo Didav Settings (landscape)", nullptr, "https://help.example/article/176");
    QTest::keyClick(&sheet, Qt::Key_F1);
    SetOpenUrlHook({});
    EXPECT_EQ(opened, QStringList({"https://help.example/article/176"}));
}

}  // namespace
