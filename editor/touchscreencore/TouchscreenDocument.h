// The data behind the touchscreen editor, without a window: the working copy of a profile's
// settings whose touch area list holds every area being edited (actions, special areas and
// the controls of the keyboard screens), the screen images of the profile's screen folder,
// the screen shown with its images and classification, the keyboard timeouts, and Save,
// which moves special areas back into their settings fields, writes the keyboard screen
// files and strips the controls.
#pragma once

#include "editor/model/PhotoboothSettings.h"
#include "editor/touchscreencore/TouchscreenTables.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QSize>
#include <QStringList>

namespace tamsel::editor {

// The device screen in landscape (long side first) for the settings' screenAspectRatio:
// 1 2388x1668, 2 1920x1080, 3 2436x1125, 4 2360x1640, 5 2420x1668, 6 2752x2064, 7 1440x900,
// anything else 2048x1536.
QSize DeviceScreenSize(int screenAspectRatio);
// That size in the profile's orientation (portrait swaps the sides).
QSize ProfileScreenSize(const CPhotoboothSettings& settings);

// The screen folder of the settings with a trailing "/" (screenFolder "." is the folder of
// settings.xml); empty when it lies outside the profile folder or no settings path is set.
QString TouchscreenScreenFolder(const CPhotoboothSettings& settings);

// Whether a file of the screen folder is listed as a screen: a .jpg or .png (any case) not
// beginning with "." nor with one of the asset prefixes (logo, overlay, prop, ...), not
// default_background.png, and of the keyboard images only the PNGs of the email, text and
// sync keyboards and of the survey screens.
bool IsListedScreenFile(const QString& fileName);

// Whether a listed image belongs to a keyboard screen with a keyboard screen file: it holds
// "keyboard_", or it is a survey screen ("survey..._keyboard...").
bool IsKeyboardScreenEntry(const QString& fileName);

// Size and times of a file as the reload check compares them.
struct FileState {
    bool exists = false;
    qint64 size = 0;
    QDateTime modified, created;
    bool operator==(const FileState&) const = default;
    static FileState of(const QString& path);
};

class TouchscreenDocument {
public:
    explicit TouchscreenDocument(const CPhotoboothSettings& settings);

    // Opening: lists the screens and reads the keyboard screen files, then appends those special
    // areas that the settings show, each with its field's rectangle.
    void Open();
    // Refreshes the screen list from the folder and adds the controls of the keyboard screen
    // files (existing areas are not duplicated; timeouts already held are kept).
    void LoadScreens();

    // Loads the named screen (an entry of the list) and its background; showBackground off
    // leaves the background image out. An empty name clears the screen.
    void SelectScreen(const QString& name, bool showBackground);
    // "background + screen: description" or "screen: description", with the keyboard timeout.
    QString ScreenLabel() const;
    // Whether the file of the screen or of its background changed since it was loaded.
    bool ScreenFilesChanged() const;

    // The screen a freshly opened editor shows: the first ready screen (photo, GIF or video,
    // not an info screen) among the PNGs, else among the JPEGs, else the first entry.
    QString DefaultScreen() const;

    // Keyboard timeouts by keyboard screen name (lower-cased, without folder and extension).
    int GetScreenTimeout(const QString& name) const;
    void SetScreenTimeout(const QString& name, int seconds, bool overwrite);

    // Appends the area unless one with the same text and rectangle is there; true when added.
    bool AddActionIfAbsent(const CTouchscreenAction& area);

    // Save, in steps. First the keyboards of e-mail and text that lack their 'email' or 'phone'
    // text input, each with its warning.
    struct MissingInput {
        QString screenName;  // keyboard_email
        QString message;
    };
    QList<MissingInput> MissingKeyboardInputs() const;
    // The first list entry that begins with a keyboard screen name.
    QString FirstScreenOf(const QString& keyboardName) const;
    // Then special areas go back to their fields, each keyboard screen file is written (one
    // that could not be read is kept unless controls were added to its screen) and the
    // controls leave the touch areas. Returns the paths that could not be written.
    QStringList Save();

    bool IsKeyboardScreen() const { return current.cls.screenBit == screen::Keyboard && current.cls.flags == 0; }
    bool IsAllowed(const QString& action) const {
        return IsActionAllowedOnScreen(current.name, action, current.cls.screenBit, current.cls.flags);
    }
    QList<CTouchscreenAction>& areas() { return settings.touch_screen_settings; }
    const QList<CTouchscreenAction>& areas() const { return settings.touch_screen_settings; }

    CPhotoboothSettings settings;  // the working copy
    QString screenFolder;          // with a trailing "/", empty when there is none
    QSize screenSize;              // the canvas in the profile's orientation
    QStringList screens;           // file names, sorted without regard to case

    struct Current {
        QString name;            // the screen shown
        QString backgroundName;  // the image drawn under it
        QImage screenImage;      // the PNG screen, upright
        QImage defaultBackground;
        ScreenClass cls;
        FileState screenState, backgroundState;
    } current;

private:
    // The keyboard screens of the listed images (keyboard_email, survey3_keyboard), each once.
    QStringList keyboardScreenNames() const;
    void readKeyboardFiles();
    // Whether a control of the keyboard screen with this file is among the touch areas.
    bool hasControlsOf(const QString& keyboardFile) const;

    QHash<QString, int> timeouts_;
    // Keyboard screens whose file is there but could not be read.
    QSet<QString> unreadableKeyboardFiles_;
};

}  // namespace tamsel::editor
