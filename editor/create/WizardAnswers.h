// The answers of the setup wizard ("Create event..."): what each of its three pages asks,
// with the defaults of a first run, how the answers are remembered in the editor's store key
// between runs ("wizard." values), and the screen each device of the first page stands for.
//
// Plain values: the wizard pages fill them and the event creation reads them; neither needs
// a window.
#pragma once

#include "editor/model/PhotoboothSettings.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace tamsel {
class RegKey;
}

namespace tamsel::editor {

// Page 1, "Step 1: Event Name and Device Info".
struct FolderPageAnswers {
    QString eventName;
    QString description;
    QString eventsRoot;       // the main window's events root, ending in "/"
    QString eventFolderPath;  // set when the page is left: events root + name
    QString device = QStringLiteral("Standard iPad");
    bool portrait = true;
    QString galleryId;
};

// Photo booth modes of page 2.
enum WizardMode { ModePhotosOnly = 0, ModePhotosOrGifs = 1, ModeGifsOnly = 2, ModeVideoOnly = 3 };

// Page 2, "Step 2: User Interface".
struct UiPageAnswers {
    QString themesFolder;  // set by the creator; no control
    QString theme;
    int mode = ModePhotosOnly;
    int aspectRatio = 0;  // index into kPhotoShapes (editor/model/PhotoShapes.h): 4:3, 1:1, 3:2, 16:9
    bool previewPhotos = true;
    bool acceptReject = false;
    bool printConfirmation = true;
    int printCopies = 4;        // 0..100
    int inactivityTimeout = 0;  // 0..10000 seconds
    int numPhotos = 3;          // 1..4
    bool slideshowGif = false;
    int gifCreation = 2;  // 0 only MP4, 1 MP4 and GIF, 2 only GIF
    bool separateReadyScreens = false;
    std::uint32_t backgroundColor = 0;  // 0x00BBGGRR
    bool gifConfirmation = false;
    bool addStyles = true;
    bool addMirroring = false;
    bool menuForOptions = true;
    bool slideshowWhenInactive = false;
    bool useDefaultBackground = true;
    QString backgroundImage;  // a chosen JPEG; not remembered
    bool skinSmoothing = false;
    double skinSmoothingAmount = 0.4;  // 0..1
    bool videoConfirmation = false;
    bool boomerangVideo = true;

    bool photosOn() const { return mode < ModeGifsOnly; }
    bool gifsOn() const { return mode == ModePhotosOrGifs || mode == ModeGifsOnly; }
    bool videoOn() const { return mode > ModeGifsOnly; }
};

// Page 3, "Step 3: Sharing".
struct SharePageAnswers {
    CPhotoboothSettings settings;  // the sharing settings, edited by the two sub-dialogs
    bool shareMP4 = true;          // remembered, no other effect
    bool shareByEmail = true;
    bool shareByText = false;
    bool airDrop = false;
    bool addGallery = true;

    bool anySharing() const { return shareByEmail || shareByText || airDrop; }
};

struct WizardAnswers {
    FolderPageAnswers folder;
    UiPageAnswers ui;
    SharePageAnswers share;

    // Reads every remembered value that is present in its own type (texts as REG_SZ or
    // REG_EXPAND_SZ up to 102,400 characters) over the current answers; others stay. The
    // background colour, smoothing flag and smoothing amount first return to black, off and
    // 0.4. Simple e-mail insertions are set into the sharing settings.
    void Load(const RegKey& key);
    // Writes every remembered value in one store write; false when the store refused it.
    bool Save(RegKey& key) const;
};

// The names of the remembered values, in the order the key's file lists them (tests, tools).
QStringList WizardValueNames();

// ---- devices ---------------------------------------------------------------------------

// The twelve entries of the device list, in order.
const QStringList& WizardDeviceNames();

// The first device entry that begins with text without regard to case; -1 when none does.
int FindWizardDevice(const QString& text);

struct DeviceScreen {
    int width = 1536;  // pixels, ordered by the orientation
    int height = 2048;
    int screenAspectRatio = 0;                      // the settings' screen type
    QString deviceFolder = QStringLiteral("iPad");  // the device's folder name in themes
};

// The screen of a device text (default: the 1536 x 2048 iPad), its sides ordered so that
// portrait has the smaller width.
DeviceScreen LookupDeviceScreen(const QString& device, bool portrait);

}  // namespace tamsel::editor
