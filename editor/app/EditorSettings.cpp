/*
 * Defaults for the editor settings and their load from and save to a RegKey. Load changes a field
 * only when its entry is present and readable, so a missing entry keeps whatever the object held,
 * typically Defaults(). Stored folder paths are converted with toLocalPath and taken only if they
 * still exist, and three numbers are clamped after reading. Save puts the values into one map and
 * writes it with a single setValues call.
 */
#include "editor/app/EditorSettings.h"

#include "common/Cipher.h"
#include "editor/app/QrCommandLine.h"
#include "platform/Paths.h"
#include "platform/RegStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tamsel {

namespace {

// Longest string value accepted, in UTF-16 code units (100 × 1024); a longer one is ignored and
// the field keeps its value.
constexpr qsizetype kMaxStringValue = 102400;

// value changes only for a String-typed entry within the limit; a missing, differently typed or
// longer entry leaves it as it was.
void readString(const RegKey& key, const char* name, QString& value) {
    const auto v = key.value(QLatin1String(name));
    if (v && v->type == RegType::String && v->text.size() <= kMaxStringValue) value = v->text;
}

// The 32-bit value is cast to int, so a stored 0xFFFFFFFF reads as -1; Load clamps the fields
// where a negative value matters.
void readDword(const RegKey& key, const char* name, int& value) {
    if (const auto v = key.dword(QLatin1String(name))) value = static_cast<int>(*v);
}

// Any non-zero DWORD reads as true.
void readFlag(const RegKey& key, const char* name, bool& value) {
    if (const auto v = key.dword(QLatin1String(name))) value = *v != 0;
}

// The unsigned 64-bit value is taken as signed, which matches how Save's qw stores it.
void readTime(const RegKey& key, const char* name, std::int64_t& value) {
    if (const auto v = key.qword(QLatin1String(name))) value = static_cast<std::int64_t>(*v);
}

}  // namespace

QString DefaultMakerWebAppUrl() { return QString::fromLatin1(editor::kMakerWebAppUrl); }
QString DefaultMakerWebUrl() { return QStringLiteral("https://www.tamsel.example"); }

QString EditorSettingsKeyPath() { return QStringLiteral("TamselEditor\\100"); }

// Empty when there is no documents folder or the events subfolder under it does not exist at the
// time of the call.
QString DefaultEventsRoot() {
    const QString docs = documentsFolder();
    if (docs.isEmpty()) return {};
    const QString root = QDir(docs).filePath(QStringLiteral("Tamsel Didav for iPad/events"));
    return QFileInfo(root).isDir() ? root : QString();
}

// The first of three editors found on the search path is returned as a quoted command line with a
// quoted %1, e.g. /usr/bin/x gives "/usr/bin/x" "%1"; empty if none is found.
QString FindImageEditorCommandLine() {
    for (const char* program : {"gimp", "krita", "pinta"}) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(program));
        if (!path.isEmpty()) return QLatin1Char('"') + path + QStringLiteral("\" \"%1\"");
    }
    return {};
}

// now seeds both expiry times; the secure password is kept in its EncryptString form.
EditorSettings EditorSettings::Defaults(std::int64_t now) {
    EditorSettings s;
    s.imageEditorCommandLine = FindImageEditorCommandLine();
    s.eventsRootFolder = DefaultEventsRoot();
    s.QRcodeExpiryTime = now;
    s.SecureQRcodeExpiryTime = now;
    s.SecureQRcodePassword = EncryptString(QString::fromLatin1(editor::kSecureQrPlaceholderPassword));
    return s;
}

// Call it on Defaults() so that entries absent from the key fall back to defaults.
void EditorSettings::Load(const RegKey& key) {
    readString(key, "imageEditorCommandLine", imageEditorCommandLine);
    {
        QString root;
        readString(key, "eventsRootFolder", root);
        // A stored root is taken only if it is still a folder; otherwise the earlier root stays.
        if (!root.isEmpty() && QFileInfo(toLocalPath(root)).isDir()) eventsRootFolder = toLocalPath(root);
    }
    {
        QString path;
        readString(key, "eventsPathname", path);
        // The pathname only has to exist, as a file or a folder.
        if (!path.isEmpty() && QFileInfo::exists(toLocalPath(path))) eventsPathname = toLocalPath(path);
    }
    readString(key, "qrCaption", qrCaption);
    readString(key, "QRcodeUsername", QRcodeUsername);
    readString(key, "QRcodeOverlay", QRcodeOverlay);
    readString(key, "QRcodePassword", QRcodePassword);
    readString(key, "QRcodeBaseUrl", QRcodeBaseUrl);
    readString(key, "QRcodeSyncUrl", QRcodeSyncUrl);
    readString(key, "QRcodeVendorId", QRcodeVendorId);
    readString(key, "QRcodePostPassword", QRcodePostPassword);
    readString(key, "QRProcessingTestValue", QRProcessingTestValue);
    readDword(key, "QRcodeQuality", QRcodeQuality);
    readDword(key, "QRcodeSyncMethod", QRcodeSyncMethod);
    readFlag(key, "QRcodeAutoRun", QRcodeAutoRun);
    readFlag(key, "QRcodeExpiry", QRcodeExpiry);
    readTime(key, "QRcodeExpiryTime", QRcodeExpiryTime);
    readFlag(key, "TopLeftPhotoPos", TopLeftPhotoPos);
    readDword(key, "SecureQRcodeQuality", SecureQRcodeQuality);
    readString(key, "SecureQRcodePassword", SecureQRcodePassword);
    readString(key, "SecureQRcodeC1", SecureQRcodeC1);
    readString(key, "SecureQRcodeBaseUrl", SecureQRcodeBaseUrl);
    readString(key, "SecureQRcodeVendorId", SecureQRcodeVendorId);
    readString(key, "SecureQRcodeAutoEmail", SecureQRcodeAutoEmail);
    readString(key, "SecureQRcodeAutoText", SecureQRcodeAutoText);
    readTime(key, "SecureQRcodeExpiryTime", SecureQRcodeExpiryTime);
    readDword(key, "SyncPort", SyncPort);
    readFlag(key, "RunLocalSyncServer", RunLocalSyncServer);
    readDword(key, "syncMinBytesPerSecond", syncMinBytesPerSecond);
    // A negative rate, including a DWORD above INT_MAX after the cast, falls back to the
    // default-constructed value; zero is kept.
    if (syncMinBytesPerSecond < 0) syncMinBytesPerSecond = EditorSettings{}.syncMinBytesPerSecond;
    readDword(key, "syncRateWindowSeconds", syncRateWindowSeconds);
    // Below one second, e.g. a stored 0, falls back to the default window.
    if (syncRateWindowSeconds < 1) syncRateWindowSeconds = EditorSettings{}.syncRateWindowSeconds;
    readFlag(key, "PrintLayoutShowEffects", PrintLayoutShowEffects);
    readFlag(key, "PrintLayoutShowSharingCrop", PrintLayoutShowSharingCrop);
    readDword(key, "PrintLayoutUndoSteps", PrintLayoutUndoSteps);
    // Clamped to 1, not reset to the default: 0 or any negative becomes 1.
    if (PrintLayoutUndoSteps < 1) PrintLayoutUndoSteps = 1;
}

bool EditorSettings::Save(RegKey& key) const {
    RegValueMap v;
    auto str = [&](const char* name, const QString& value) { v[QLatin1String(name)] = RegValue::fromString(value); };
    auto dw = [&](const char* name, int value) {
        // Negative ints are stored as their 32-bit pattern, e.g. -1 as 0xFFFFFFFF, which
        // readDword's cast reads back as -1.
        v[QLatin1String(name)] = RegValue::fromDword(static_cast<std::uint32_t>(value));
    };
    // Flags are stored as 1 or 0; readFlag takes any non-zero value as true.
    auto flag = [&](const char* name, bool value) { v[QLatin1String(name)] = RegValue::fromDword(value ? 1 : 0); };
    auto qw = [&](const char* name, std::int64_t value) {
        // The same bit-pattern round trip for the 64-bit times.
        v[QLatin1String(name)] = RegValue::fromQword(static_cast<std::uint64_t>(value));
    };
    str("eventsRootFolder", eventsRootFolder);
    str("eventsPathname", eventsPathname);
    str("qrCaption", qrCaption);
    str("QRcodeUsername", QRcodeUsername);
    str("QRcodeOverlay", QRcodeOverlay);
    str("QRcodePassword", QRcodePassword);
    str("QRcodeBaseUrl", QRcodeBaseUrl);
    str("QRcodeSyncUrl", QRcodeSyncUrl);
    str("QRcodeVendorId", QRcodeVendorId);
    str("QRcodePostPassword", QRcodePostPassword);
    str("QRProcessingTestValue", QRProcessingTestValue);
    dw("QRcodeQuality", QRcodeQuality);
    dw("QRcodeSyncMethod", QRcodeSyncMethod);
    flag("QRcodeAutoRun", QRcodeAutoRun);
    flag("QRcodeExpiry", QRcodeExpiry);
    qw("QRcodeExpiryTime", QRcodeExpiryTime);
    flag("TopLeftPhotoPos", TopLeftPhotoPos);
    dw("SecureQRcodeQuality", SecureQRcodeQuality);
    str("SecureQRcodePassword", SecureQRcodePassword);
    str("SecureQRcodeC1", SecureQRcodeC1);
    str("SecureQRcodeBaseUrl", SecureQRcodeBaseUrl);
    str("SecureQRcodeVendorId", SecureQRcodeVendorId);
    str("SecureQRcodeAutoEmail", SecureQRcodeAutoEmail);
    str("SecureQRcodeAutoText", SecureQRcodeAutoText);
    qw("SecureQRcodeExpiryTime", SecureQRcodeExpiryTime);
    dw("SyncPort", SyncPort);
    flag("RunLocalSyncServer", RunLocalSyncServer);
    dw("syncMinBytesPerSecond", syncMinBytesPerSecond);
    dw("syncRateWindowSeconds", syncRateWindowSeconds);
    flag("PrintLayoutShowEffects", PrintLayoutShowEffects);
    flag("PrintLayoutShowSharingCrop", PrintLayoutShowSharingCrop);
    dw("PrintLayoutUndoSteps", PrintLayoutUndoSteps);
    // The result is whatever setValues reports for the whole map.
    return key.setValues(v);
}

}  // namespace tamsel
