#include "cam/service/CamSettings.h"

#include "common/Cipher.h"
#include "platform/RegSettings.h"
#include "platform/RegStore.h"

namespace tamsel::cam {

namespace {

// The password is stored encrypted (":" and the hex form); a plain one from an older store is
// still read.
std::optional<QString> passwordFromStore(const QString& stored) { return DecryptIfEncrypted(stored); }
QString passwordToStore(const QString& password) {
    return password.isEmpty() ? QString() : QLatin1Char(':') + EncryptString(password);
}

using S = CamSettings;

// Every value of TamselCam's key.
const RegSettingsTable<S>& camSettingsTable() {
    static const RegSettingsTable<S> table{
        {
            {"enableCameraConnection", &S::enableCameraConnection},
            // Off unless the store says on.
            {"logErrorsAndWarningsToFile", &S::logErrorsAndWarningsToFile, {.resetFirst = true}},
            {"screenshotRefreshInterval", &S::screenshotRefreshInterval},
            {"method", &S::method},
            {"getUrl", &S::getUrl},
            {"postUrl", &S::postUrl},
            {"postPassword", &S::postPassword, {.fromStore = passwordFromStore, .toStore = passwordToStore}},
            {"dropboxPrefix", &S::dropboxPrefix},
            // Set by an operator in the store.
            {"simulateCamera", &S::simulateCamera, kReadOnlySetting},
            {"cameraPort", &S::cameraPort, kReadOnlySetting},
            {"cameraModel", &S::cameraModel, kReadOnlySetting},
            {"handshakeWord", &S::handshakeWord, kReadOnlySetting},
            {"handshakePiece", &S::handshakePiece, kReadOnlySetting},
            {"announceWord", &S::announceWord, kReadOnlySetting},
            {"announceSuffix", &S::announceSuffix, kReadOnlySetting},
        },
        // Strings are read into a buffer of kMaxCamSettingTextLength characters with the
        // closing zero.
        {.longest = kMaxCamSettingTextLength - 1}};
    return table;
}

}  // namespace

bool CamSettings::load() {
    logErrorsAndWarningsToFile = false;
    return camSettingsTable().readKey(QString::fromLatin1(kCamSettingsKey), *this);
}

bool CamSettings::save() const { return camSettingsTable().writeKey(QString::fromLatin1(kCamSettingsKey), *this); }

}  // namespace tamsel::cam
