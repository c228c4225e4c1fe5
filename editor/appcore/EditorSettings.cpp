/*
 * Holds the editor's default settings, the default events folder and image editor lookup, and a
 * single table that links each store value name to an EditorSettings field with its own read rule.
 * Load and Save both go through that table, so names and fields cannot drift apart between reading
 * and writing. Defaults sets both QR expiry times to the given time and stores the placeholder
 * password in its encrypted form.
 */
#include "editor/appcore/EditorSettings.h"

#include "common/Cipher.h"
#include "editor/qrcli/QrCommandLine.h"
#include "platform/Paths.h"
#include "platform/RegSettings.h"
#include "platform/RegStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tamsel::editor {

QString DefaultMakerWebAppUrl() { return QString::fromLatin1(editor::kMakerWebAppUrl); }
QString DefaultMakerWebUrl() { return QStringLiteral("https://www.tamsel.example"); }

QString EditorSettingsKeyPath() { return QStringLiteral("TamselEditor\\100"); }

QString DefaultEventsRoot() {
    const QString docs = documentsFolder();
    // The result is empty when no documents folder is known or the events folder is not a
    // directory.
    if (docs.isEmpty()) return {};
    const QString root = QDir(docs).filePath(QStringLiteral("Tamsel Didav for iPad/events"));
    return QFileInfo(root).isDir() ? root : QString();
}

QString FindImageEditorCommandLine() {
    // The first of these found on the search path wins. Example result: "/usr/bin/gimp" "%1",
    // where %1 is left for the file to open.
    for (const char* program : {"gimp", "krita", "pinta"}) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(program));
        if (!path.isEmpty()) return QLatin1Char('"') + path + QStringLiteral("\" \"%1\"");
    }
    return {};
}

EditorSettings EditorSettings::Defaults(std::int64_t now) {
    EditorSettings s;
    s.imageEditorCommandLine = FindImageEditorCommandLine();
    s.eventsRootFolder = DefaultEventsRoot();
    s.QRcodeExpiryTime = now;
    s.SecureQRcodeExpiryTime = now;
    // The placeholder is kept encrypted like every stored password.
    s.SecureQRcodePassword = EncryptString(QString::fromLatin1(editor::kSecureQrPlaceholderPassword));
    return s;
}

namespace {

// The events root is taken only when it names a folder, the events file only when it names an
// existing path (both as local paths).
std::optional<QString> existingFolder(const QString& stored) {
    // The returned value is the local form of the path, not the stored text.
    if (stored.isEmpty() || !QFileInfo(toLocalPath(stored)).isDir()) return std::nullopt;
    return toLocalPath(stored);
}

std::optional<QString> existingPath(const QString& stored) {
    if (stored.isEmpty() || !QFileInfo::exists(toLocalPath(stored))) return std::nullopt;
    return toLocalPath(stored);
}

using S = EditorSettings;

// Every value of the editor's key (the passwords are kept in their encrypted hex form).
const RegSettingsTable<S>& editorSettingsTable() {
    // The table is built once, on first use. imageEditorCommandLine is marked read only, and the
    // two path entries run their fromStore checks on read. The sync entries reject negative rates
    // and windows under one second. PrintLayoutUndoSteps asks for a low bound of 1 with clamping.
    static const RegSettingsTable<S> table{{
        {"imageEditorCommandLine", &S::imageEditorCommandLine, kReadOnlySetting},
        {"eventsRootFolder", &S::eventsRootFolder, {.fromStore = existingFolder}},
        {"eventsPathname", &S::eventsPathname, {.fromStore = existingPath}},
        {"qrCaption", &S::qrCaption},
        {"QRcodeUsername", &S::QRcodeUsername},
        {"QRcodeOverlay", &S::QRcodeOverlay},
        {"QRcodePassword", &S::QRcodePassword},
        {"QRcodeBaseUrl", &S::QRcodeBaseUrl},
        {"QRcodeSyncUrl", &S::QRcodeSyncUrl},
        {"QRcodeVendorId", &S::QRcodeVendorId},
        {"QRcodePostPassword", &S::QRcodePostPassword},
        {"QRProcessingTestValue", &S::QRProcessingTestValue},
        {"QRcodeQuality", &S::QRcodeQuality},
        {"QRcodeSyncMethod", &S::QRcodeSyncMethod},
        {"QRcodeAutoRun", &S::QRcodeAutoRun},
        {"QRcodeExpiry", &S::QRcodeExpiry},
        {"QRcodeExpiryTime", &S::QRcodeExpiryTime},
        {"TopLeftPhotoPos", &S::TopLeftPhotoPos},
        {"SecureQRcodeQuality", &S::SecureQRcodeQuality},
        {"SecureQRcodePassword", &S::SecureQRcodePassword},
        {"SecureQRcodeC1", &S::SecureQRcodeC1},
        {"SecureQRcodeBaseUrl", &S::SecureQRcodeBaseUrl},
        {"SecureQRcodeVendorId", &S::SecureQRcodeVendorId},
        {"SecureQRcodeAutoEmail", &S::SecureQRcodeAutoEmail},
        {"SecureQRcodeAutoText", &S::SecureQRcodeAutoText},
        {"SecureQRcodeExpiryTime", &S::SecureQRcodeExpiryTime},
        {"SyncPort", &S::SyncPort},
        {"RunLocalSyncServer", &S::RunLocalSyncServer},
        // A peer's rate of 0 turns the check off; a window must be at least a second long.
        {"syncMinBytesPerSecond", &S::syncMinBytesPerSecond, kNotNegativeSetting},
        {"syncRateWindowSeconds", &S::syncRateWindowSeconds, kAtLeastOneSetting},
        {"PrintLayoutShowEffects", &S::PrintLayoutShowEffects},
        {"PrintLayoutShowSharingCrop", &S::PrintLayoutShowSharingCrop},
        // The print layout editor keeps at least one step.
        {"PrintLayoutUndoSteps", &S::PrintLayoutUndoSteps, {.low = 1, .clampToRange = true}},
    }};
    return table;
}

}  // namespace

// Fields absent from the store keep what they hold, so loading over Defaults(now) keeps the
// defaults for missing values.
void EditorSettings::Load(const RegKey& key) { editorSettingsTable().read(key, *this); }

// Save writes through the same table, with the same names that Load reads.
bool EditorSettings::Save(RegKey& key) const { return editorSettingsTable().write(key, *this); }

}  // namespace tamsel::editor
