/*
 * Maps every member of CHubSettings to a value of the hub's store key through one table, built
 * once on first use. Plain members are reached by member pointer; the window rectangle and the
 * column widths go through read and write function pairs. load overlays what the key holds on the
 * current members, and save writes the whole table back to the key.
 */
#include "hub/core/HubSettings.h"

#include "platform/Paths.h"
#include "platform/RegSettings.h"
#include "platform/RegStore.h"

namespace tamsel::hub {

namespace {

// The window rectangle: read only when all four parts are stored as DWORDs, written when known.
void readWindowRect(const RegKey& key, CHubSettings& s) {
    const std::optional<int> left = readRegSettingNumber(key, QStringLiteral("WindowLeft"));
    const std::optional<int> right = readRegSettingNumber(key, QStringLiteral("WindowRight"));
    const std::optional<int> top = readRegSettingNumber(key, QStringLiteral("WindowTop"));
    const std::optional<int> bottom = readRegSettingNumber(key, QStringLiteral("WindowBottom"));
    if (left && right && top && bottom) s.windowRect = rectFromLtrb(*left, *top, *right, *bottom);
}

// Right and bottom are stored as left plus width and top plus height, the exclusive edges
// rectFromLtrb expects. A window at left 100 and 800 wide stores WindowRight 900, and reading back
// gives 900 - 100 = 800. Nothing is written while the rectangle is unknown.
void writeWindowRect(const CHubSettings& s, RegValueMap& values) {
    if (!s.windowRect) return;
    const QRect& r = *s.windowRect;
    values[QStringLiteral("WindowLeft")] = RegValue::fromDword(static_cast<std::uint32_t>(r.left()));
    values[QStringLiteral("WindowTop")] = RegValue::fromDword(static_cast<std::uint32_t>(r.top()));
    values[QStringLiteral("WindowRight")] = RegValue::fromDword(static_cast<std::uint32_t>(r.left() + r.width()));
    values[QStringLiteral("WindowBottom")] = RegValue::fromDword(static_cast<std::uint32_t>(r.top() + r.height()));
}

// For i = 3 the value name is "Col3Width".
QString columnWidthName(int i) { return QStringLiteral("Col%1Width").arg(i); }

// Column widths: those stored as DWORD (low 16 bits) are read; every one is written, 0 where
// there is none.
void readColumnWidths(const RegKey& key, CHubSettings& s) {
    // Only the low 16 bits count: a stored 0x00010050 gives a width of 80. An index whose value is
    // missing or not a DWORD leaves that entry as it was.
    for (int i = 0; i < kStoredColumnCount; ++i)
        if (std::optional<std::uint32_t> w = key.dword(columnWidthName(i)))
            s.columnWidths[i] = static_cast<int>(*w & 0xFFFFu);
}

// Entries with no width are written as 0, so a value is written for each of the kStoredColumnCount
// indexes.
void writeColumnWidths(const CHubSettings& s, RegValueMap& values) {
    for (int i = 0; i < kStoredColumnCount; ++i)
        values[columnWidthName(i)] = RegValue::fromDword(static_cast<std::uint32_t>(s.columnWidths[i].value_or(0)));
}

using S = CHubSettings;

// Every value of the hub's key.
const RegSettingsTable<S>& hubSettingsTable() {
    // A function-local static, so the table is built once, on the first load or save. A third item
    // in an entry picks a constraint on that value. The two accessor rows are labelled with the
    // value names they cover. The trailing options cap text values at kMaxSettingTextLength and
    // set expandStrings.
    static const RegSettingsTable<S> table{
        {
            // Flags.
            {"stayOnTop", &S::stayOnTop},
            {"print", &S::print},
            {"resizeToFit", &S::resizeToFit},
            {"autoBleed", &S::autoBleed},
            {"printCopiesAsSeparateDocs", &S::printCopiesAsSeparateDocs},
            {"suppressPrintingWhenQuotaUsed", &S::suppressPrintingWhenQuotaUsed},
            {"logPrintStatusInXmlSummaryFile", &S::logPrintStatusInXmlSummaryFile},
            {"enableScanningForPrints", &S::enableScanningForPrints},
            {"runCommandOnDownloadedFiles", &S::runCommandOnDownloadedFiles},
            {"enableSyncService", &S::enableSyncService},
            {"sendEmailsAndTextsAtStartup", &S::sendEmailsAndTextsAtStartup},
            {"emailAutoRotateJpegs", &S::emailAutoRotateJpegs},
            {"sendEmails", &S::sendEmails},
            {"sendTexts", &S::sendTexts},
            {"surveyIncludeQRStrings", &S::surveyIncludeQRStrings},
            {"logStatusMsgs", &S::logStatusMsgs},
            {"purgeFiles", &S::purgeFiles},
            // Numbers.
            {"printWaitForOutputFileTimeout", &S::printWaitForOutputFileTimeout},
            {"maxAgeForPrintingInHours", &S::maxAgeForPrintingInHours},
            // A port that no socket can use (0 would even pick a random one) keeps its default.
            {"txPort", &S::txPort, kPortSetting},
            {"rxPort", &S::rxPort, kPortSetting},
            {"syncPort", &S::syncPort, kPortSetting},
            {"pingInterval", &S::pingInterval},
            {"emailPort", &S::emailPort, kPortSetting},
            // An age below one hour would purge files while they are being uploaded (the dialog
            // allows 1 to 1000).
            {"purgeAgeInHours", &S::purgeAgeInHours, kAtLeastOneSetting},
            // The upload limits must leave the hub able to take at least one photo at a time.
            {"maxMessageMB", &S::maxMessageMB, kAtLeastOneSetting},
            {"memoryBudgetMB", &S::memoryBudgetMB, kAtLeastOneSetting},
            {"minUploadBytesPerSecond", &S::minUploadBytesPerSecond, kNotNegativeSetting},
            {"uploadRateWindowSeconds", &S::uploadRateWindowSeconds, kAtLeastOneSetting},
            // Texts (the passwords and the token are kept in their encrypted hex form).
            {"printFolder", &S::printFolder},
            {"serverName", &S::serverName},
            {"downloadDir", &S::downloadDir},
            {"password", &S::password},
            {"cmdline", &S::cmdline},
            {"emailServer", &S::emailServer},
            {"emailUsername", &S::emailUsername},
            {"emailPassword", &S::emailPassword},
            {"emailFromAddr", &S::emailFromAddr},
            {"emailFolder", &S::emailFolder},
            {"MmsTwilioFrom", &S::MmsTwilioFrom},
            {"MmsTwilioAccountSID", &S::MmsTwilioAccountSID},
            {"MmsTwilioAuthToken", &S::MmsTwilioAuthToken},
            {"MmsCountryPrefix", &S::MmsCountryPrefix},
            {"textFolder", &S::textFolder},
            {"sharingDir", &S::sharingDir},
            {"statsDir", &S::statsDir},
            {"surveyDir", &S::surveyDir},
            {"statusLogPath", &S::statusLogPath},
            {"purgeBaseDir", &S::purgeBaseDir},
            {"Printer2Filter", &S::Printer2Filter},
            {"Printer3Filter", &S::Printer3Filter},
            // Main window.
            {"WindowLeft, WindowTop, WindowRight, WindowBottom",
             RegSettingAccessor<S>{readWindowRect, writeWindowRect}},
            {"Col0Width .. Col6Width", RegSettingAccessor<S>{readColumnWidths, writeColumnWidths}},
            // Read at start, never written.
            {"displayStorage", &S::displayStorage, kReadOnlySetting},
            {"map2TamselDidav", &S::map2TamselDidav, kReadOnlySetting},
        },
        {.longest = kMaxSettingTextLength, .expandStrings = true}};
    return table;
}

}  // namespace

// Path defaults keep their tokens ({documents}, {iPadName}) unexpanded. The three report folders
// instead take documentsFolder()'s result at construction.
CHubSettings::CHubSettings()
    : serverName(QStringLiteral("{computerName}")),
      downloadDir(QString::fromLatin1(kDefaultDidavFolder) + QStringLiteral("/downloads/{iPadName}")),
      printFolder(QString::fromLatin1(kDefaultDidavFolder)),
      emailFolder(QString::fromLatin1(kDefaultDidavFolder)),
      textFolder(QString::fromLatin1(kDefaultDidavFolder)),
      statusLogPath(QString::fromLatin1(kDefaultStatusLogPath)),
      purgeBaseDir(QString::fromLatin1(kDefaultDidavFolder) + QStringLiteral("/downloads")),
      sharingDir(documentsFolder()),
      statsDir(documentsFolder()),
      surveyDir(documentsFolder()) {}

// Right and bottom are exclusive: (100, 50, 900, 650) gives a rectangle at 100,50 that is 800 wide
// and 600 high.
QRect rectFromLtrb(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

// A missing key returns false before anything is read, so every member keeps its value. Otherwise
// the table reads over the current members, so values absent from the key keep whatever the object
// held, not necessarily the defaults.
bool CHubSettings::load() {
    const RegKey key = RegKey::openExisting(QString::fromLatin1(kHubSettingsKey));
    if (!key.isValid()) return false;
    hubSettingsTable().read(key, *this);
    return true;
}

// Returns whatever the table's writeKey reports for the hub's key.
bool CHubSettings::save() const { return hubSettingsTable().writeKey(QString::fromLatin1(kHubSettingsKey), *this); }

}  // namespace tamsel::hub
