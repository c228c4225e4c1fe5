// TamselCam's settings in the typed store, key "TamselDidavForiPadTamselCam\100": read when the
// window opens (over the defaults) and written when it closes.
#pragma once

#include "cam/link/LinkConfig.h"

#include <QString>

namespace tamsel::cam {

inline constexpr char kCamSettingsKey[] = "TamselDidavForiPadTamselCam\\100";

// Texts are read from the store into a buffer of this many characters with the closing zero: a
// text of this length or longer keeps its member.
inline constexpr int kMaxCamSettingTextLength = 102400;

struct CamSettings {
    bool enableCameraConnection = true;
    bool logErrorsAndWarningsToFile = false;
    QString screenshotRefreshInterval = QStringLiteral("never");
    QString method;  // "Get", "Post", "Dropbox" or empty
    QString getUrl;
    QString postUrl;
    QString postPassword;  // plain here; stored encrypted
    QString dropboxPrefix;

    // Read only (an operator sets them in the store).
    bool simulateCamera = false;  // the simulated camera instead of a real one
    QString cameraPort;           // libgphoto2 port of the camera; empty: the first found
    QString cameraModel;          // libgphoto2 model to open the port as
    QString handshakeWord = kDefaultHandshakeWord;
    QString handshakePiece = kDefaultHandshakePiece;
    QString announceWord = kDefaultAnnounceWord;
    QString announceSuffix = kDefaultAnnounceSuffix;

    // Reads the values present over the members; a value missing, of the wrong type or too
    // long keeps its member. The log flag is cleared first. False when the key cannot be opened.
    bool load();
    // Writes the window's values (not the read-only ones). False when the store cannot be written.
    bool save() const;

    bool operator==(const CamSettings&) const = default;
};

}  // namespace tamsel::cam
