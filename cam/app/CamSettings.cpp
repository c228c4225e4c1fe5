/*
 * Loads and saves TamselCam's settings as values under one RegKey. The text settings run through
 * two tables of value names and member pointers. The first table is read and written; the second,
 * like the camera port and model, is only read, and simulateCamera is likewise read but never
 * saved. A text value that is not a string, or is too long, is ignored and the member keeps its
 * current text. The post password is written as ':' plus its encrypted form and read back through
 * DecryptIfEncrypted.
 */
#include "cam/app/CamSettings.h"

#include "common/Cipher.h"
#include "platform/RegStore.h"

namespace tamsel::cam {

namespace {

// Pairs a stored value name with the member it fills, so one loop serves every text setting in a
// table.
struct TextEntry {
    const char* name;
    QString CamSettings::*member;
};

const TextEntry kWrittenTexts[] = {
    {"screenshotRefreshInterval", &CamSettings::screenshotRefreshInterval},
    {"method", &CamSettings::method},
    {"getUrl", &CamSettings::getUrl},
    {"postUrl", &CamSettings::postUrl},
    {"dropboxPrefix", &CamSettings::dropboxPrefix},
};

const TextEntry kReadOnlyTexts[] = {
    {"cameraPort", &CamSettings::cameraPort},
    {"cameraModel", &CamSettings::cameraModel},
    {"handshakeWord", &CamSettings::handshakeWord},
    {"handshakePiece", &CamSettings::handshakePiece},
    {"announceWord", &CamSettings::announceWord},
    {"announceSuffix", &CamSettings::announceSuffix},
};

std::optional<QString> readText(const RegKey& key, const char* name) {
    if (key.typeOf(QLatin1String(name)) != RegType::String) return std::nullopt;
    auto v = key.string(QLatin1String(name));
    // A string of kMaxCamSettingTextLength units or more is dropped whole, not truncated.
    if (!v || v->size() >= kMaxCamSettingTextLength) return std::nullopt;
    return v;
}

}  // namespace

bool CamSettings::load() {
    // The log flag is reset even when the key cannot be opened, so logging is off unless the store
    // turns it on. Other members keep their earlier values.
    logErrorsAndWarningsToFile = false;
    const RegKey key = RegKey::open(QString::fromLatin1(kCamSettingsKey));
    if (!key.isValid()) return false;
    loadFrom(key);
    return true;
}

void CamSettings::loadFrom(const RegKey& key) {
    logErrorsAndWarningsToFile = false;
    // A DWORD that is missing leaves the member as it was; any nonzero value counts as true.
    if (auto v = key.dword(QStringLiteral("enableCameraConnection"))) enableCameraConnection = *v != 0;
    if (auto v = key.dword(QStringLiteral("logErrorsAndWarningsToFile"))) logErrorsAndWarningsToFile = *v != 0;
    if (auto v = key.dword(QStringLiteral("simulateCamera"))) simulateCamera = *v != 0;
    for (const TextEntry& e : kWrittenTexts)
        if (auto v = readText(key, e.name)) this->*e.member = *v;
    for (const TextEntry& e : kReadOnlyTexts)
        if (auto v = readText(key, e.name)) this->*e.member = *v;
    // The password is stored encrypted; a plain one from an older store is still read.
    if (auto v = readText(key, "postPassword")) postPassword = DecryptIfEncrypted(*v);
}

bool CamSettings::save() const {
    RegKey key = RegKey::open(QString::fromLatin1(kCamSettingsKey));
    if (!key.isValid()) return false;
    return saveTo(key);
}

bool CamSettings::saveTo(RegKey& key) const {
    RegValueMap values;
    values[QStringLiteral("enableCameraConnection")] = RegValue::fromDword(enableCameraConnection ? 1 : 0);
    values[QStringLiteral("logErrorsAndWarningsToFile")] = RegValue::fromDword(logErrorsAndWarningsToFile ? 1 : 0);
    for (const TextEntry& e : kWrittenTexts) values[QLatin1String(e.name)] = RegValue::fromString(this->*e.member);
    // An empty password is stored as an empty string without the ':' marker.
    values[QStringLiteral("postPassword")] =
        RegValue::fromString(postPassword.isEmpty() ? QString() : QLatin1Char(':') + EncryptString(postPassword));
    // All values go out in one setValues call, and its result is the result of the save.
    return key.setValues(values);
}

}  // namespace tamsel::cam
