// The "General" page.
#include "common/UrlLauncher.h"
#include "editor/pages/GeneralSettingsDialog.h"
#include "editor/shared/EditorUi.h"
#include "tests/pages/PageTestSupport.h"

#include <QDialog>
#include <QPushButton>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::test;

namespace {

// Rows with a third entry show a text that differs from the stored value. The action key profile7
// appears as "Load profile 7", screen ratio 4 appears as its iPad item, and 0.30000000000000004
// appears as 0.3 yet is stored back bit for bit because the edit was not touched. The file name
// with quotes, < and & is shown verbatim.
TEST(GeneralPage, ShowsAndKeepsEveryMemberItOwns) {
    expectRoundTrip<CGeneralSettingsDialog>({
        {"powerSaving", "true"},
        {"frontCameraMirrorLiveView", "false"},
        {"startupMode", "burstGIFs"},
        {"evfStyle", "filter4"},
        {"mirrorStyle", "mosaic2x2"},
        {"downloadFilename", "{time}_\"x\"<&>"},
        {"downloadFolder", "Party {dateLess8h}"},
        {"inactivityTimeout", "10000"},
        {"autoStandby", "false"},
        {"standbyScreenDimming", "true"},
        {"standbyScreenBrightness", "0.1"},
        {"overlayFadeTime", "1.5"},
        {"virtualProps", "true"},
        {"qrStrings", "true"},
        {"qrCommands", "true"},
        {"showLiveViewInSharingScreen", "true"},
        {"virtualPropsBeforeStyles", "true"},
        {"aspectRatio", "dslr3to2"},
        {"inactivityAction", "profile7", "Load profile 7"},
        {"skinSmoothing", "true"},
        {"skinSmoothingAmount", "0.30000000000000004", "0.3"},
        {"screenAspectRatio", "4", "iPad Air 10.9\"/iPad Air 11\""},
        {"menuTimeout", "5"},
        {"removeBgBuiltIn", "true"},
        {"readyDisplayQRCode", "true"},
        {"readyQRCodeText", "https://example.org/?a=1&b=2"},
    });
}

// Each case lists the stored text, the item the list shows and the key written back on leaving. A
// stored value is recognised by its key or by its shown text, ignoring case, as with "switch to
// standby" and "PROFILE7". Profile 30 is accepted, while profile31, gallery and the empty text all
// fall back to standBy.
TEST(GeneralPage, ActionListStoresTheKeyOfTheRowShown) {
    struct Case {
        const char* stored;
        const char* shown;
        const char* storedBack;
    };
    const Case cases[] = {
        {"switch to standby", "Switch to standby", "standBy"},
        {"Load profile 7", "Load profile 7", "profile7"},
        {"PROFILE7", "Load profile 7", "profile7"},
        {"profile30", "Load profile 30", "profile30"},
        {"", "Switch to standby", "standBy"},
        {"gallery", "Switch to standby", "standBy"},
        {"profile31", "Switch to standby", "standBy"},
    };
    // Each case gets fresh settings and a fresh page, so no selection leaks into the next case.
    for (const Case& c : cases) {
        CPhotoboothSettings working;
        working.inactivityAction = c.stored;
        CGeneralSettingsDialog page(&working);
        page.activate();
        // Streaming c.stored labels a failure with the case that caused it.
        EXPECT_EQ(controlText(page.table().control("inactivityAction")), c.shown) << c.stored;
        EXPECT_TRUE(page.deactivate());
        EXPECT_EQ(working.inactivityAction, c.storedBack) << c.stored;
    }
    // FindInactivityAction also reads the shown text in any case and returns the profile number,
    // here 12.
    EXPECT_EQ(FindInactivityAction("LOAD PROFILE 12"), 12);
}

// The list's order differs from the stored numbers. Each pair gives the stored value and the text
// at list position 0..7, so stored 4 sits at position 1 and stored 2 at position 5.
TEST(GeneralPage, ScreenListHasAnOrderOfItsOwn) {
    const std::pair<int, const char*> cases[] = {
        {0, "4:3 (most iPads)"},
        {4, "iPad Air 10.9\"/iPad Air 11\""},
        {1, "iPad Pro 11\" (pre 2024)"},
        {5, "iPad Pro 11\" 2024"},
        {6, "iPad Pro 13\""},
        {2, "16.9 (most iPhones)"},
        {3, "19.5:9 (iPhone X series)"},
        {7, "16:10 screen (MacBook)"},
    };
    // A stored value must select its own position and text, and the list always holds the 8 items.
    for (int position = 0; position < 8; ++position) {
        CPhotoboothSettings working;
        working.screenAspectRatio = cases[position].first;
        CGeneralSettingsDialog page(&working);
        page.activate();
        auto* list = page.table().get<QComboBox>("screenAspectRatio");
        EXPECT_EQ(list->currentIndex(), position);
        EXPECT_EQ(list->currentText(), cases[position].second);
        EXPECT_EQ(list->count(), 8);
    }
    CPhotoboothSettings working;
    working.screenAspectRatio = 9;  // unknown: the first item, stored as 0
    CGeneralSettingsDialog page(&working);
    page.activate();
    EXPECT_EQ(controlText(page.table().control("screenAspectRatio")), "4:3 (most iPads)");
    // Leaving writes the first item's value, 0, back over the unknown 9.
    EXPECT_TRUE(page.deactivate());
    EXPECT_EQ(working.screenAspectRatio, 0);
    // The page is shown again after being left. Picking the item at list position 5 by its text
    // stores its value 2, not its position.
    page.activate();
    setControlText(page.table().control("screenAspectRatio"), "16.9 (most iPhones)");
    EXPECT_TRUE(page.deactivate());
    EXPECT_EQ(working.screenAspectRatio, 2);
}

// The limits are inclusive on both ends. An empty menuTimeout and the text "one" are refused as
// non-numbers, with the integer or decimal message that matches the member's type.
TEST(GeneralPage, RangeLimits) {
    expectRanges<CGeneralSettingsDialog>({
        {"inactivityTimeout", "0", "-1", "Enter an integer between 0 and 10000."},
        {"inactivityTimeout", "10000", "10001", "Enter an integer between 0 and 10000."},
        {"standbyScreenBrightness", "0.1", "0.09", "Enter a number between 0.1 and 1."},
        {"standbyScreenBrightness", "1", "1.01", "Enter a number between 0.1 and 1."},
        {"overlayFadeTime", "0", "-0.5", "Enter a number between 0 and 2."},
        {"overlayFadeTime", "2", "2.5", "Enter a number between 0 and 2."},
        {"skinSmoothingAmount", "0", "-0.1", "Enter a number between 0 and 1."},
        {"skinSmoothingAmount", "1", "1.1", "Enter a number between 0 and 1."},
        {"menuTimeout", "5", "4", "Enter an integer between 5 and 100000."},
        {"menuTimeout", "100000", "100001", "Enter an integer between 5 and 100000."},
        {"menuTimeout", "30", "", "Enter an integer."},
        {"overlayFadeTime", "1", "one", "Enter a number."},
    });
}

// Turning on automatic standby disables the inactivity timeout and action but not menuTimeout. The
// case with no settings checks that the open-folder button is enabled on defaults.
TEST(GeneralPage, EnableRules) {
    expectRules<CGeneralSettingsDialog>({
        {{{"skinSmoothing", "true"}}, "skinSmoothingAmount", true},
        {{{"skinSmoothing", "false"}}, "skinSmoothingAmount", false},
        {{{"readyDisplayQRCode", "true"}}, "readyQRCodeText", true},
        {{{"readyDisplayQRCode", "false"}}, "readyQRCodeText", false},
        {{{"autoStandby", "false"}}, "inactivityTimeout", true},
        {{{"autoStandby", "true"}}, "inactivityTimeout", false},
        {{{"autoStandby", "true"}}, "inactivityAction", false},
        {{{"autoStandby", "true"}}, "menuTimeout", true},
        {{}, "openFolderButton", true},
    });
}

// Clicking the check box after activate updates the enable states immediately, without leaving the
// page. The disabled controls still store their loaded values, 60 and profile2, on deactivate.
TEST(GeneralPage, TickingAutoStandbyDisablesTheTimeoutAtOnceAndKeepsItsValues) {
    CPhotoboothSettings working;
    working.inactivityTimeout = 60;
    working.inactivityAction = "profile2";
    CGeneralSettingsDialog page(&working);
    page.activate();
    page.table().get<QCheckBox>("autoStandby")->click();
    EXPECT_FALSE(page.table().control("inactivityTimeout")->isEnabled());
    EXPECT_FALSE(page.table().control("inactivityAction")->isEnabled());
    EXPECT_TRUE(page.deactivate());
    EXPECT_TRUE(working.autoStandby);
    EXPECT_EQ(working.inactivityTimeout, 60);
    EXPECT_EQ(working.inactivityAction, "profile2");
}

// The read-only screenFolder edit shows the folder part of settingsPath. Both clicks pass that
// folder as a file URL to the open hook, and only the click whose open fails shows an error box
// naming the folder.
TEST(GeneralPage, ProfileFolderIsShownAndOpened) {
    ScriptedMessageBoxes boxes;
    CPhotoboothSettings working;
    working.settingsPath = "/events/Party/landscape/settings.xml";
    CGeneralSettingsDialog page(&working);
    page.activate();
    EXPECT_EQ(page.table().get<QLineEdit>("screenFolder")->text(), "/events/Party/landscape");
    EXPECT_TRUE(page.table().get<QLineEdit>("screenFolder")->isReadOnly());
    QStringList opened;
    bool canOpen = true;
    // The hook records every URL and reports success through canOpen, so the second click can be
    // made to fail.
    tamsel::setUrlOpenHook([&](const QString& url) {
        opened << url;
        return canOpen;
    });
    page.table().get<QPushButton>("openFolderButton")->click();
    canOpen = false;
    page.table().get<QPushButton>("openFolderButton")->click();
    SetOpenUrlHook({});
    EXPECT_EQ(opened, QStringList({"file:///events/Party/landscape", "file:///events/Party/landscape"}));
    EXPECT_EQ(boxes.texts(), QStringList({"Error opening folder:\n/events/Party/landscape"}));
}

// The remove-background dialog factory is replaced with a plain QDialog while the rules run, and
// reset to the default afterwards. The settings button must follow removeBgBuiltIn.
TEST(GeneralPage, RemoveBackgroundSettingsFollowRemoveBackground) {
    SetSettingsDialogForTest(SettingsDialogKind::RemoveBackground,
                             [](QWidget* p, CPhotoboothSettings*) { return std::make_unique<QDialog>(p); });
    expectRules<CGeneralSettingsDialog>({
        {{{"removeBgBuiltIn", "true"}}, "removeBgSettingsButton", true},
        {{{"removeBgBuiltIn", "false"}}, "removeBgSettingsButton", false},
    });
    SetSettingsDialogForTest(SettingsDialogKind::RemoveBackground, {});
}

// A dialog button first runs the page's store-and-check step, which stops at the first refused
// control but does not prevent the dialog from opening. The dialog edits a copy, which is assigned
// back only on Accepted. Both clicks hit the refused menuTimeout, so the same warning appears
// twice.
TEST(GeneralPage, DialogButtonsEditACopyThatOkAssignsBack) {
    ScriptedMessageBoxes boxes;
    int answer = QDialog::Rejected;
    // edited keeps the pointer the factory received, so the test can show it is not the page's own
    // settings.
    CPhotoboothSettings* edited = nullptr;
    SetSettingsDialogForTest(SettingsDialogKind::PowerSaving, [&](QWidget* parent, CPhotoboothSettings* copy) {
        edited = copy;
        copy->powerSavingBatteryLevel = 42;
        return std::make_unique<QDialog>(parent);
    });
    // Every modal dialog returns answer, which starts as Rejected and is switched to Accepted
    // before the second click.
    SetModalHook([&](QDialog&) { return answer; });
    CPhotoboothSettings working;
    {
        CGeneralSettingsDialog page(&working);
        page.activate();
        auto* button = page.table().get<QPushButton>("powerSavingButton");
        ASSERT_TRUE(button->isEnabled());
        page.table().get<QLineEdit>("menuTimeout")->setText("4");  // refused, and the dialog still opens
        page.table().get<QLineEdit>("readyQRCodeText")->setText("after the refused box");
        button->click();
        EXPECT_NE(edited, &working);
        // 10 is what a default-constructed settings object holds, so the 42 written into the
        // cancelled copy was thrown away.
        EXPECT_EQ(working.powerSavingBatteryLevel, 10);  // Cancel
        answer = QDialog::Accepted;
        button->click();
        // Accepting assigns the copy back, carrying the 42 the factory set.
        EXPECT_EQ(working.powerSavingBatteryLevel, 42);
        EXPECT_EQ(working.menuTimeout, 4);       // stored before it was refused
        EXPECT_EQ(working.readyQRCodeText, "");  // after the refused box: not stored
        EXPECT_EQ(boxes.texts(), QStringList(2, "Enter an integer between 5 and 100000."));
    }
    SetModalHook({});
    SetSettingsDialogForTest(SettingsDialogKind::PowerSaving, {});
}

// The prop editor receives the profile folder, the folder part of settingsPath with a trailing
// slash, and no settings object. Clicking its button stores none of the page's edits, so even
// accepting the editor leaves every member equal to before.
TEST(GeneralPage, EditPropsGetsTheProfileFolderAndNoSettings) {
    QString folder;
    SetVirtualPropEditorForTest([&](QWidget* parent, const QString& f) {
        folder = f;
        return std::make_unique<QDialog>(parent);
    });
    SetModalHook([](QDialog&) { return int(QDialog::Accepted); });
    CPhotoboothSettings working;
    working.settingsPath = "/events/Party/portrait/settings.xml";
    // before holds an untouched copy for the comparison at the end.
    const CPhotoboothSettings before = working;
    {
        CGeneralSettingsDialog page(&working);
        page.activate();
        page.table().get<QLineEdit>("downloadFolder")->setText("not stored");
        page.table().get<QPushButton>("editPropsButton")->click();
    }
    SetModalHook({});
    SetVirtualPropEditorForTest({});
    // The folder passed to the editor ends with a slash.
    EXPECT_EQ(folder, "/events/Party/portrait/");
    EXPECT_EQ(differingKeys(working, before), QStringList());
}

TEST(GeneralPage, HelpArticle) {
    CPhotoboothSettings working;
    CGeneralSettingsDialog page(&working);
    // helpUrl is available without activate, and only the tail of the article path is checked.
    EXPECT_TRUE(page.helpUrl().endsWith("/article/51-general-settings"));
}

}  // namespace
