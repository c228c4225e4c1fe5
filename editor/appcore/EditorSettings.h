// TamselEditor's user settings in the store key "TamselEditor\100": the values, their
// defaults, and the rules by which they are read (each value only in its own type) and
// written back when the main window closes. The program-wide values among them live in
// EditorGlobals.h; the main window copies them in and out.
#pragma once

#include <QString>
#include <cstdint>

namespace tamsel {
class RegKey;
}

namespace tamsel::editor {

// The maker's addresses, the defaults of the QR settings and of the QR caption.
QString DefaultMakerWebAppUrl();  // QR caption, command-line QR base URL
QString DefaultMakerWebUrl();     // QR code base URLs of the dialogs

struct EditorSettings {
    // Program-wide values.
    QString imageEditorCommandLine;  // read only
    QString qrCaption = DefaultMakerWebAppUrl();
    QString QRProcessingTestValue;
    bool TopLeftPhotoPos = true;
    bool PrintLayoutShowEffects = false;
    bool PrintLayoutShowSharingCrop = false;
    int PrintLayoutUndoSteps = 200;  // steps of the print layout editor's history

    // Events file.
    QString eventsRootFolder;  // the events root (written from the window's eventsRoot)
    QString eventsPathname;    // the events file (read: to load at start; written: eventsPath)

    // Admin QR code (passwords as EncryptString hex).
    QString QRcodeUsername;
    QString QRcodeOverlay;
    QString QRcodePassword;
    QString QRcodeBaseUrl = DefaultMakerWebUrl();
    QString QRcodeSyncUrl;
    QString QRcodeVendorId;
    QString QRcodePostPassword;
    int QRcodeQuality = 1;
    int QRcodeSyncMethod = 0;
    bool QRcodeAutoRun = true;
    bool QRcodeExpiry = false;
    std::int64_t QRcodeExpiryTime = 0;

    // Secure single use QR code.
    int SecureQRcodeQuality = 1;
    QString SecureQRcodePassword;  // EncryptString of "<user_keyentry>" by default
    QString SecureQRcodeC1 = QStringLiteral("switchToStillsAndStart");
    QString SecureQRcodeBaseUrl = DefaultMakerWebUrl();
    QString SecureQRcodeVendorId;
    QString SecureQRcodeAutoEmail;
    QString SecureQRcodeAutoText;
    std::int64_t SecureQRcodeExpiryTime = 0;

    // Local sync server.
    int SyncPort = 8080;
    bool RunLocalSyncServer = false;
    // A peer that sends its request or reads its reply slower than syncMinBytesPerSecond over
    // syncRateWindowSeconds is dropped (0: never). A negative rate or a window below one second
    // read from the store is taken as the default.
    int syncMinBytesPerSecond = 256;
    int syncRateWindowSeconds = 60;

    // The defaults as the main window sets them when it opens: times = now, the secure
    // password = the encrypted placeholder, the image editor found on this computer, the
    // default events root when that folder exists.
    static EditorSettings Defaults(std::int64_t now);

    // Reads every value present in its own type (strings up to 102,400 characters);
    // eventsRootFolder only when it names a folder, eventsPathname only when it names an
    // existing path. Other values keep what they hold.
    void Load(const RegKey& key);
    // Writes all values but imageEditorCommandLine in one store write; false when it failed.
    bool Save(RegKey& key) const;
};

// The key path of the editor's settings.
QString EditorSettingsKeyPath();  // "TamselEditor\100"

// The default events root: Documents + "/Tamsel Didav for iPad/events", empty when that
// folder does not exist.
QString DefaultEventsRoot();

// The open command of an image editor installed here ("<program>" "%1"), empty when none.
QString FindImageEditorCommandLine();

}  // namespace tamsel::editor
