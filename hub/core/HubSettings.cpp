#include "hub/core/HubSettings.h"

#include "platform/Paths.h"
#include "platform/RegStore.h"

#include <QFileInfo>

namespace tamsel::hub {

namespace {

struct FlagEntry {
    const char* name;
    bool CHubSettings::*member;
};
struct NumberEntry {
    const char* name;
    int CHubSettings::*member;
};
struct TextEntry {
    const char* name;
    QString CHubSettings::*member;
};

// Every stored value, by kind (displayStorage and map2TamselDidav are read separately).
const FlagEntry kFlags[] = {
    {"stayOnTop", &CHubSettings::stayOnTop},
    {"print", &CHubSettings::print},
    {"resizeToFit", &CHubSettings::resizeToFit},
    {"autoBleed", &CHubSettings::autoBleed},
    {"printCopiesAsSeparateDocs", &CHubSettings::printCopiesAsSeparateDocs},
    {"suppressPrintingWhenQuotaUsed", &CHubSettings::suppressPrintingWhenQuotaUsed},
    {"logPrintStatusInXmlSummaryFile", &CHubSettings::logPrintStatusInXmlSummaryFile},
    {"enableScanningForPrints", &CHubSettings::enableScanningForPrints},
    {"runCommandOnDownloadedFiles", &CHubSettings::runCommandOnDownloadedFiles},
    {"enableSyncService", &CHubSettings::enableSyncService},
    {"sendEmailsAndTextsAtStartup", &CHubSettings::sendEmailsAndTextsAtStartup},
    {"emailAutoRotateJpegs", &CHubSettings::emailAutoRotateJpegs},
    {"sendEmails", &CHubSettings::sendEmails},
    {"sendTexts", &CHubSettings::sendTexts},
    {"surveyIncludeQRStrings", &CHubSettings::surveyIncludeQRStrings},
    {"logStatusMsgs", &CHubSettings::logStatusMsgs},
    {"purgeFiles", &CHubSettings::purgeFiles},
};

const NumberEntry kNumbers[] = {
    {"printWaitForOutputFileTimeout", &CHubSettings::printWaitForOutputFileTimeout},
    {"maxAgeForPrintingInHours", &CHubSettings::maxAgeForPrintingInHours},
    {"txPort", &CHubSettings::txPort},
    {"rxPort", &CHubSettings::rxPort},
    {"syncPort", &CHubSettings::syncPort},
    {"pingInterval", &CHubSettings::pingInterval},
    {"emailPort", &CHubSettings::emailPort},
    {"purgeAgeInHours", &CHubSettings::purgeAgeInHours},
    {"maxMessageMB", &CHubSettings::maxMessageMB},
    {"memoryBudgetMB", &CHubSettings::memoryBudgetMB},
    {"minUploadBytesPerSecond", &CHubSettings::minUploadBytesPerSecond},
    {"uploadRateWindowSeconds", &CHubSettings::uploadRateWindowSeconds},
};

const TextEntry kTexts[] = {
    {"printFolder", &CHubSettings::printFolder},
    {"serverName", &CHubSettings::serverName},
    {"downloadDir", &CHubSettings::downloadDir},
    {"password", &CHubSettings::password},
    {"cmdline", &CHubSettings::cmdline},
    {"emailServer", &CHubSettings::emailServer},
    {"emailUsername", &CHubSettings::emailUsername},
    {"emailPassword", &CHubSettings::emailPassword},
    {"emailFromAddr", &CHubSettings::emailFromAddr},
    {"emailFolder", &CHubSettings::emailFolder},
    {"MmsTwilioFrom", &CHubSettings::MmsTwilioFrom},
    {"MmsTwilioAccountSID", &CHubSettings::MmsTwilioAccountSID},
    {"MmsTwilioAuthToken", &CHubSettings::MmsTwilioAuthToken},
    {"MmsCountryPrefix", &CHubSettings::MmsCountryPrefix},
    {"textFolder", &CHubSettings::textFolder},
    {"sharingDir", &CHubSettings::sharingDir},
    {"statsDir", &CHubSettings::statsDir},
    {"surveyDir", &CHubSettings::surveyDir},
    {"statusLogPath", &CHubSettings::statusLogPath},
    {"purgeBaseDir", &CHubSettings::purgeBaseDir},
    {"Printer2Filter", &CHubSettings::Printer2Filter},
    {"Printer3Filter", &CHubSettings::Printer3Filter},
};

std::optional<QString> readText(const RegKey& key, const QString& name) {
    std::optional<QString> s = key.string(name);
    if (!s || s->size() > kMaxSettingTextLength) return std::nullopt;
    return s;
}

std::optional<int> readNumber(const RegKey& key, const QString& name) {
    if (std::optional<std::uint32_t> v = key.dword(name)) return static_cast<std::int32_t>(*v);
    return std::nullopt;
}

}  // namespace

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

QRect rectFromLtrb(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

bool CHubSettings::load() {
    // The key is read only when it exists; opening it would create it.
    const QString path = regStoreRoot() + QStringLiteral("/TamselHub/100.reg");
    if (!QFileInfo::exists(path)) return false;
    RegKey key = RegKey::open(QString::fromLatin1(kHubSettingsKey));
    if (!key.isValid()) return false;
    loadFrom(key);
    return true;
}

void CHubSettings::loadFrom(const RegKey& key) {
    for (const FlagEntry& e : kFlags)
        if (std::optional<int> v = readNumber(key, e.name)) this->*e.member = *v != 0;
    for (const NumberEntry& e : kNumbers)
        if (std::optional<int> v = readNumber(key, e.name)) this->*e.member = *v;
    // A port that no socket can use (0 would even pick a random one) keeps its default.
    const CHubSettings defaults;
    for (int CHubSettings::*port : {&CHubSettings::txPort, &CHubSettings::rxPort, &CHubSettings::syncPort,
                                    &CHubSettings::emailPort})
        if (this->*port < 1 || this->*port > 65535) this->*port = defaults.*port;
    // An age below one hour would purge files while they are being uploaded (the dialog
    // allows 1 to 1000).
    if (purgeAgeInHours < 1) purgeAgeInHours = defaults.purgeAgeInHours;
    // The upload limits must leave the hub able to take at least one photo at a time.
    if (maxMessageMB < 1) maxMessageMB = defaults.maxMessageMB;
    if (memoryBudgetMB < 1) memoryBudgetMB = defaults.memoryBudgetMB;
    if (minUploadBytesPerSecond < 0) minUploadBytesPerSecond = defaults.minUploadBytesPerSecond;
    if (uploadRateWindowSeconds < 1) uploadRateWindowSeconds = defaults.uploadRateWindowSeconds;
    for (const TextEntry& e : kTexts)
        if (std::optional<QString> v = readText(key, e.name)) this->*e.member = *v;

    // The window rectangle only when all four parts are stored as DWORDs.
    const std::optional<int> left = readNumber(key, "WindowLeft");
    const std::optional<int> right = readNumber(key, "WindowRight");
    const std::optional<int> top = readNumber(key, "WindowTop");
    const std::optional<int> bottom = readNumber(key, "WindowBottom");
    if (left && right && top && bottom) windowRect = rectFromLtrb(*left, *top, *right, *bottom);

    for (int i = 0; i < kStoredColumnCount; ++i)
        if (std::optional<std::uint32_t> w = key.dword(QStringLiteral("Col%1Width").arg(i)))
            columnWidths[i] = static_cast<int>(*w & 0xFFFFu);

    if (std::optional<int> v = readNumber(key, "displayStorage")) displayStorage = *v != 0;
    if (std::optional<int> v = readNumber(key, "map2TamselDidav")) map2TamselDidav = *v != 0;
}

bool CHubSettings::save() const {
    RegKey key = RegKey::open(QString::fromLatin1(kHubSettingsKey));
    if (!key.isValid()) return false;
    return saveTo(key);
}

bool CHubSettings::saveTo(RegKey& key) const {
    RegValueMap values;
    for (const FlagEntry& e : kFlags) values[e.name] = RegValue::fromDword(this->*e.member ? 1u : 0u);
    for (const NumberEntry& e : kNumbers)
        values[e.name] = RegValue::fromDword(static_cast<std::uint32_t>(this->*e.member));
    for (const TextEntry& e : kTexts) values[e.name] = RegValue::fromString(this->*e.member);
    if (windowRect) {
        values["WindowLeft"] = RegValue::fromDword(static_cast<std::uint32_t>(windowRect->left()));
        values["WindowTop"] = RegValue::fromDword(static_cast<std::uint32_t>(windowRect->top()));
        values["WindowRight"] =
            RegValue::fromDword(static_cast<std::uint32_t>(windowRect->left() + windowRect->width()));
        values["WindowBottom"] =
            RegValue::fromDword(static_cast<std::uint32_t>(windowRect->top() + windowRect->height()));
    }
    for (int i = 0; i < kStoredColumnCount; ++i)
        values[QStringLiteral("Col%1Width").arg(i)] =
            RegValue::fromDword(static_cast<std::uint32_t>(columnWidths[i].value_or(0)));
    return key.setValues(values);
}

}  // namespace tamsel::hub
