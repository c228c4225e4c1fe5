/*
 * Builds the General settings page and holds the two lookup tables it uses, one for inactivity
 * actions and one for screen types. Most controls bind directly to a settings member. The Action
 * and Screen aspect ratio lists instead use custom loaders and savers, which translate between
 * list positions and stored values through those tables. enableWhen ties some controls to check
 * boxes, and the dialog buttons open further settings dialogs. OnInitDialog fills the read-only
 * profile folder before the base class loads the rest.
 */
#include "editor/pages/GeneralSettingsDialog.h"

#include "common/ui/MessageBox.h"
#include "editor/pagescore/PageTexts.h"
#include "editor/shared/EditorUi.h"

#include <QDialog>

namespace tamsel::editor {

// Row 0 is standby and row n loads profile n, so a row index equals the profile number. The loop
// bound of 31 in FindInactivityAction must follow the array size.
const InactivityAction InactivityActionTable[31] = {
    {"standBy", "Switch to standby"}, {"profile1", "Load profile 1"},   {"profile2", "Load profile 2"},
    {"profile3", "Load profile 3"},   {"profile4", "Load profile 4"},   {"profile5", "Load profile 5"},
    {"profile6", "Load profile 6"},   {"profile7", "Load profile 7"},   {"profile8", "Load profile 8"},
    {"profile9", "Load profile 9"},   {"profile10", "Load profile 10"}, {"profile11", "Load profile 11"},
    {"profile12", "Load profile 12"}, {"profile13", "Load profile 13"}, {"profile14", "Load profile 14"},
    {"profile15", "Load profile 15"}, {"profile16", "Load profile 16"}, {"profile17", "Load profile 17"},
    {"profile18", "Load profile 18"}, {"profile19", "Load profile 19"}, {"profile20", "Load profile 20"},
    {"profile21", "Load profile 21"}, {"profile22", "Load profile 22"}, {"profile23", "Load profile 23"},
    {"profile24", "Load profile 24"}, {"profile25", "Load profile 25"}, {"profile26", "Load profile 26"},
    {"profile27", "Load profile 27"}, {"profile28", "Load profile 28"}, {"profile29", "Load profile 29"},
    {"profile30", "Load profile 30"},
};

// Matches either the display text or the key, ignoring case. For example, "Load Profile 3" and
// "PROFILE3" both give row 3, while empty or unknown text gives row 0, standBy.
int FindInactivityAction(const QString& text) {
    for (int row = 0; row < 31; ++row) {
        if (text.compare(QLatin1String(InactivityActionTable[row].display), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String(InactivityActionTable[row].key), Qt::CaseInsensitive) == 0)
            return row;
    }
    return 0;
}

// List order is not value order: the third item stores 1. The loader and saver below translate
// between a list position and the stored value.
const ScreenType ScreenTypeList[8] = {
    {"4:3 (most iPads)", 0},
    {"iPad Air 10.9\"/iPad Air 11\"", 4},
    {"iPad Pro 11\" (pre 2024)", 1},
    {"iPad Pro 11\" 2024", 5},
    {"iPad Pro 13\"", 6},
    {"16.9 (most iPhones)", 2},
    {"19.5:9 (iPhone X series)", 3},
    {"16:10 screen (MacBook)", 7},
};

QString ProfileFolderText(const CPhotoboothSettings& settings) {
    QString folder = settings.ProfileFolder();
    while (folder.size() > 1 && (folder.endsWith('/') || folder.endsWith('\\'))) folder.chop(1);
    return folder;
}

namespace {

using S = CPhotoboothSettings;

// Builds list items from UTF-8 literals.
QStringList items(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* t : texts) list << QString::fromUtf8(t);
    return list;
}

}  // namespace

CGeneralSettingsDialog::CGeneralSettingsDialog(CPhotoboothSettings* settings, QWidget* parent)
    : SettingsFormPage(settings, parent, kGeneralSettingsArticle) {
    auto& t = table_;
    t.check(TAMSEL_SETTING(powerSaving), "Power saving mode (reduced live view refresh rate when idle)");
    t.check(TAMSEL_SETTING(frontCameraMirrorLiveView), "Mirror live view when using front camera");
    t.listByText(TAMSEL_SETTING(startupMode), "Startup mode:", items({"photos", "burstGIFs", "videos"}));
    t.listByText(TAMSEL_SETTING(evfStyle), "Style:",
                 items({"normal", "monochrome", "sepia", "comic", "filter1", "filter2", "filter3", "filter4", "filter5",
                        "filter6"}));
    t.listByText(TAMSEL_SETTING(mirrorStyle),
                 "Mirror effect:", items({"off", "mirrorLeftRight", "mirrorTopBottom", "swapTopHalves", "mosaic2x2"}));
    t.text(TAMSEL_SETTING(downloadFilename), "Download filename:");
    t.text(TAMSEL_SETTING(downloadFolder), "Download folder:");
    t.integer(TAMSEL_SETTING(inactivityTimeout), "Inactivity timeout (0=disabled):", 0, 10000);
    t.check(TAMSEL_SETTING(autoStandby), "Auto standby");
    t.check(TAMSEL_SETTING(standbyScreenDimming), "Standby screen dimming, dimming amount:");
    // The empty label lets this box share a row with the dimming check box in the layout;
    // brightness runs from 0.1 to 1.
    t.number(TAMSEL_SETTING(standbyScreenBrightness), {}, 0.1, 1);
    t.number(TAMSEL_SETTING(overlayFadeTime), "Overlay fade time (0=disabled):", 0, 2);
    t.check(TAMSEL_SETTING(virtualProps), "Virtual props");
    t.check(TAMSEL_SETTING(qrStrings), "QR code string scanning");
    t.check(TAMSEL_SETTING(qrCommands), "QR code command scanning");
    t.check(TAMSEL_SETTING(showLiveViewInSharingScreen), "Show live view in sharing screens");
    t.check(TAMSEL_SETTING(virtualPropsBeforeStyles), "Add virtual props before applying styles");
    t.listByText(TAMSEL_SETTING(aspectRatio),
                 "Photo aspect ratio:", items({"normal", "square", "dslr3to2", "video16to9"}));

    // The Action list shows the display texts and stores the key of the row chosen; loading
    // turns any form of a row (display text, key in any case) into its key, and a value that
    // names no row into "standBy".
    auto* action = new QComboBox(this);
    for (const InactivityAction& a : InactivityActionTable) action->addItem(QString::fromUtf8(a.display));
    t.custom(
        "inactivityAction", action, new QLabel(QStringLiteral("Action:"), this),
        [action](const S& s) { action->setCurrentIndex(FindInactivityAction(s.inactivityAction)); },
        [action](S& s) -> std::optional<QString> {
            // Saving goes through the displayed text again: Load profile 5 finds row 5 and stores
            // profile5. With nothing selected, the empty text finds row 0 and stores standBy.
            s.inactivityAction =
                QString::fromUtf8(InactivityActionTable[FindInactivityAction(action->currentText())].key);
            return {};
        });

    t.check(TAMSEL_SETTING(skinSmoothing), "Apply skin smoothing filter, strength (0 to 1.0):");
    t.number(TAMSEL_SETTING(skinSmoothingAmount), {}, 0, 1);

    // The screen list has an order of its own; a value it does not list shows (and stores) its
    // first item.
    auto* screen = new QComboBox(this);
    for (const ScreenType& st : ScreenTypeList) screen->addItem(QString::fromUtf8(st.item));
    t.custom(
        "screenAspectRatio", screen, new QLabel(QStringLiteral("Screen aspect ratio:"), this),
        [screen](const S& s) {
            // A value that no row holds leaves position 0. No two rows share a value, so at most
            // one row matches.
            int position = 0;
            for (int i = 0; i < 8; ++i)
                if (ScreenTypeList[i].screenAspectRatio == s.screenAspectRatio) position = i;
            screen->setCurrentIndex(position);
        },
        [screen](S& s) -> std::optional<QString> {
            const int position = screen->currentIndex();
            // An index of -1, meaning nothing is selected, stores 0.
            s.screenAspectRatio = position >= 0 && position < 8 ? ScreenTypeList[position].screenAspectRatio : 0;
            return {};
        });

    // The menu timeout starts at 5 secs, unlike the inactivity timeout, where 0 disables it.
    t.integer(TAMSEL_SETTING(menuTimeout), "Menu timeout (secs):", 5, 100000);
    t.check(TAMSEL_SETTING(removeBgBuiltIn), "Remove background");
    t.check(TAMSEL_SETTING(readyDisplayQRCode), "QR code in ready screens");
    t.text(TAMSEL_SETTING(readyQRCodeText), "QR code text:");

    // The folder of the settings file (shown, not edited).
    auto* folder = new QLineEdit(this);
    folder->setReadOnly(true);
    // Registered with only a control and a label; OnInitDialog sets its text.
    t.add(QStringLiteral("screenFolder"), folder, new QLabel(QStringLiteral("Screen folder:"), this));

    // Each dialogButton opens the named settings dialog, and every one of them is given
    // AfterOk::Assign.
    dialogButton("touchscreenActionsButton", "Touchscreen actions...", SettingsDialogKind::TouchscreenEditor,
                 AfterOk::Assign);
    t.button("editPropsButton", "Edit props...", [this] { OnEditProps(); });
    // The button is usable only when VirtualPropEditorDialog yields a factory; OnEditProps checks
    // again before using it.
    t.setAvailable(QStringLiteral("editPropsButton"), bool(VirtualPropEditorDialog()));
    t.button("openFolderButton", "Open...", [this] { OnOpenFolder(); });
    dialogButton("bluetoothCommandsButton", "Bluetooth commands...", SettingsDialogKind::BluetoothCommands,
                 AfterOk::Assign);
    dialogButton("powerSavingButton", "Power saving...", SettingsDialogKind::PowerSaving, AfterOk::Assign);
    dialogButton("removeBgSettingsButton", "Settings...", SettingsDialogKind::RemoveBackground, AfterOk::Assign);
    dialogButton("qrCodeProcessingButton", "QR code processing...", SettingsDialogKind::QrCodeProcessing,
                 AfterOk::Assign);

    // Each rule enables its controls only while its predicate holds, so the strength box here
    // follows the skin smoothing check.
    t.enableWhen({"skinSmoothingAmount"}, [](const S& v) { return v.skinSmoothing; });
    t.enableWhen({"removeBgSettingsButton"}, [](const S& v) { return v.removeBgBuiltIn; });
    t.enableWhen({"readyQRCodeText"}, [](const S& v) { return v.readyDisplayQRCode; });
    // With auto standby on, the inactivity timeout and the action are disabled.
    t.enableWhen({"inactivityTimeout", "inactivityAction"}, [](const S& v) { return !v.autoStandby; });

    // Names in one inner list share a row, such as the screen folder and its Open button.
    layOutPage({
        {0,
         "Start-up and live view",
         {{"startupMode"},
          {"evfStyle"},
          {"mirrorStyle"},
          {"aspectRatio"},
          {"screenAspectRatio"},
          {"frontCameraMirrorLiveView"},
          {"showLiveViewInSharingScreen"},
          {"powerSaving"},
          {"powerSavingButton"}}},
        {0, "Files", {{"screenFolder", "openFolderButton"}, {"downloadFolder"}, {"downloadFilename"}}},
        {0, "Touchscreen and Bluetooth", {{"touchscreenActionsButton", "bluetoothCommandsButton"}}},
        {1,
         "Timeouts and standby",
         {{"menuTimeout"},
          {"inactivityTimeout"},
          {"inactivityAction"},
          {"autoStandby"},
          {"standbyScreenDimming", "standbyScreenBrightness"},
          {"overlayFadeTime"}}},
        {1,
         "Effects",
         {{"virtualProps", "editPropsButton"},
          {"virtualPropsBeforeStyles"},
          {"skinSmoothing", "skinSmoothingAmount"},
          {"removeBgBuiltIn", "removeBgSettingsButton"}}},
        {1,
         "QR codes",
         {{"qrStrings"}, {"qrCommands", "qrCodeProcessingButton"}, {"readyDisplayQRCode"}, {"readyQRCodeText"}}},
    });
}

void CGeneralSettingsDialog::OnInitDialog() {
    // The text is set before the base OnInitDialog runs, and the cursor at 0 shows the start of a
    // long path.
    auto* folder = table_.get<QLineEdit>(QStringLiteral("screenFolder"));
    folder->setText(ProfileFolderText(*settings()));
    folder->setCursorPosition(0);
    SettingsFormPage::OnInitDialog();
}

void CGeneralSettingsDialog::OnEditProps() {
    const ProfileFolderDialogFactory factory = VirtualPropEditorDialog();
    if (!factory) return;
    // The factory is given the profile folder with any trailing separators left in place; a null
    // dialog is not shown.
    std::unique_ptr<QDialog> dialog = factory(this, settings()->ProfileFolder());
    if (dialog) RunModal(*dialog);
}

void CGeneralSettingsDialog::OnOpenFolder() {
    const QString folder = ProfileFolderText(*settings());
    // An empty profile folder opens nothing, and a failure to open shows the folder in an error
    // message.
    if (folder.isEmpty()) return;
    OpenFolder(folder, this, [this, folder] {
        showMessage(this, EditorTitle(), QStringLiteral("Error opening folder:\n") + folder, MbIcon::Error);
    });
}

}  // namespace tamsel::editor
