// The "Photo Didav Settings" sheet with the editor's own pages: tabs refuse to be left on a
// refused value, help follows the page shown, and the file changes only through OK.
#include "common/ui/MessageBox.h"
#include "editor/app/ProfileSettingsEditor.h"
#include "editor/app/SettingsPropertySheet.h"
#include "editor/model/PhotoboothSettings.h"
#include "editor/shared/EditorUi.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;
using tamsel::test::readFile;

namespace {

// Registers the editor's real pages on top of whatever was already registered and restores the
// registry in TearDown. Each test gets a landscape profile whose settings file holds one value
// that the Gallery page refuses, and its bytes are kept to prove it unchanged.
class SettingsSheetPages : public ::testing::Test {
protected:
    void SetUp() override {
        saved = settingsPageRegistry();
        RegisterSettingsPages();
        path = tmp.path() + "/events/Party/landscape/settings.xml";
        QDir().mkpath(QFileInfo(path).path());
        CPhotoboothSettings defaults;
        // 20 lies above the 1 to 10 range named in the Gallery page's message, so it is refused
        // only when that page is shown and then left or closed.
        defaults.galleryItemsPerRow = 20;  // outside the Gallery page's range
        ASSERT_TRUE(defaults.SaveFile(path));
        original = readFile(path);
    }
    void TearDown() override { settingsPageRegistry() = saved; }

    // Returns -1 when no tab carries the title.
    int tabOf(const CMyPropertySheet& sheet, const QString& title) {
        for (int i = 0; i < sheet.tabs()->count(); ++i)
            if (sheet.tabs()->tabText(i) == title) return i;
        return -1;
    }
    // Looks the field up by objectName. It returns null when no QLineEdit has that name, and the
    // tests dereference the result without checking.
    QLineEdit* edit(const CMyPropertySheet& sheet, const char* name) {
        return sheet.findChild<QLineEdit*>(QString::fromLatin1(name));
    }

    // Edits the file through the real sheet: change() runs on the shown sheet, then OK (or
    // Cancel) closes it.
    bool editFile(const std::function<void(CMyPropertySheet&)>& change, bool ok) {
        // Stands in the real sheet for the editor's sheet callback. When ok is false it returns
        // false without pressing OK, which the editor treats as Cancel. Otherwise the sheet's own
        // result decides, so a page that refuses on OK makes edit see a cancelled sheet.
        return ProfileSettingsEditor::edit(nullptr, path, true, [&](CPhotoboothSettings& working, bool) {
            CMyPropertySheet sheet("Photo Didav Settings (landscape)", nullptr, "https://help.example/sheet");
            sheet.AddRegisteredSettingsPages(&working);
            sheet.show();
            change(sheet);
            if (!ok) return false;
            sheet.OnOK();
            return sheet.result() == QDialog::Accepted;
        });
    }

    std::vector<SettingsPageEntry> saved;
    QTemporaryDir tmp;
    QString path;
    QByteArray original;
    ScriptedMessageBoxes boxes;
};

// Only the fixed points of the order are checked: General first, Gallery/Slideshow last, and
// Photos before Burst GIFs before Share.
TEST_F(SettingsSheetPages, PagesInTabOrder) {
    CPhotoboothSettings working;
    CMyPropertySheet sheet("Photo Didav Settings (landscape)", nullptr, "https://help.example/sheet");
    sheet.AddRegisteredSettingsPages(&working);
    QStringList titles;
    for (int i = 0; i < sheet.tabs()->count(); ++i) titles << sheet.tabs()->tabText(i);
    // The Slideshow and Videos pages join between them as they come.
    EXPECT_EQ(titles.first(), "General");
    EXPECT_EQ(titles.last(), "Gallery/Slideshow");
    EXPECT_LT(titles.indexOf("Photos"), titles.indexOf("Burst GIFs"));
    EXPECT_LT(titles.indexOf("Burst GIFs"), titles.indexOf("Share"));
}

// Emptying menuTimeout on General (tab 0) blocks the switch to Photos with "Enter an integer."
// Once 45 is typed the switch succeeds, and the value reaches the working copy only when the page
// is left.
TEST_F(SettingsSheetPages, AnEmptyIntegerBoxKeepsTheTab) {
    CPhotoboothSettings working;
    CMyPropertySheet sheet("Photo Didav Settings (landscape)", nullptr, "https://help.example/sheet");
    sheet.AddRegisteredSettingsPages(&working);
    sheet.show();
    edit(sheet, "menuTimeout")->clear();
    sheet.tabs()->setCurrentIndex(tabOf(sheet, "Photos"));
    EXPECT_EQ(sheet.tabs()->currentIndex(), 0);
    EXPECT_EQ(boxes.texts(), QStringList({"Enter an integer."}));
    edit(sheet, "menuTimeout")->setText("45");
    sheet.tabs()->setCurrentIndex(tabOf(sheet, "Photos"));
    EXPECT_EQ(sheet.tabs()->currentIndex(), tabOf(sheet, "Photos"));
    EXPECT_EQ(working.menuTimeout, 45);
}

// The first address comes from F1 on the first page, General, and the second from OnHelp on Share.
// Gallery/Slideshow has no article, so the third falls back to the sheet's own address, giving
// three URLs in all.
TEST_F(SettingsSheetPages, HelpFollowsThePageShown) {
    QStringList opened;
    SetOpenUrlHook([&](const QString& u) { opened << u; });
    CPhotoboothSettings working;
    CMyPropertySheet sheet("Photo Didav Settings (landscape)", nullptr, "https://help.example/sheet");
    sheet.AddRegisteredSettingsPages(&working);
    sheet.show();
    QTest::keyClick(&sheet, Qt::Key_F1);
    sheet.tabs()->setCurrentIndex(tabOf(sheet, "Share"));
    sheet.OnHelp();
    sheet.tabs()->setCurrentIndex(tabOf(sheet, "Gallery/Slideshow"));  // no help page of its own
    sheet.OnHelp();
    SetOpenUrlHook({});
    ASSERT_EQ(opened.size(), 3);
    EXPECT_TRUE(opened[0].endsWith("/article/51-general-settings"));
    EXPECT_TRUE(opened[1].endsWith("/article/63-sharing-settings"));
    EXPECT_EQ(opened[2], "https://help.example/sheet");
}

// The change is made and its page left, so the working copy differs. Because the sheet ends as
// cancelled, no save question appears and the file keeps its bytes.
TEST_F(SettingsSheetPages, CancelLeavesTheFileAsItWas) {
    EXPECT_FALSE(editFile(
        [&](CMyPropertySheet& sheet) {
            edit(sheet, "menuTimeout")->setText("99");
            sheet.tabs()->setCurrentIndex(tabOf(sheet, "Photos"));
        },
        false));
    EXPECT_EQ(readFile(path), original);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// menuTimeout is never left by a tab change, yet 99 reaches the file, so OK applies the page
// shown. galleryItemsPerRow stays 20 because the Gallery page's range check never ran.
TEST_F(SettingsSheetPages, OkSavesTheChangeAndPagesNeverShownKeepTheirValues) {
    EXPECT_TRUE(editFile([&](CMyPropertySheet& sheet) { edit(sheet, "menuTimeout")->setText("99"); }, true));
    EXPECT_EQ(boxes.texts(), QStringList({"Save changes?"}));
    CPhotoboothSettings saved;
    saved.LoadFile(path);
    EXPECT_EQ(saved.menuTimeout, 99);
    EXPECT_EQ(saved.galleryItemsPerRow, 20);  // the Gallery page was never shown
}

// On the Gallery page the stored 20 makes OK fail with the range message and keeps the sheet open.
// After "x" is typed, editFile's own OK fails with "Enter an integer.", so edit sees a cancelled
// sheet. No save question is asked and the file is untouched.
TEST_F(SettingsSheetPages, ARefusedValueKeepsTheSheetOpen) {
    EXPECT_FALSE(editFile(
        [&](CMyPropertySheet& sheet) {
            sheet.tabs()->setCurrentIndex(tabOf(sheet, "Gallery/Slideshow"));
            sheet.OnOK();  // 20 thumbnails per row is refused
            EXPECT_TRUE(sheet.isVisible());
            EXPECT_NE(sheet.result(), QDialog::Accepted);
            edit(sheet, "galleryItemsPerRow")->setText("x");
        },
        true));
    EXPECT_EQ(boxes.texts(), QStringList({"Enter an integer between 1 and 10.", "Enter an integer."}));
    EXPECT_EQ(readFile(path), original);
}

}  // namespace
