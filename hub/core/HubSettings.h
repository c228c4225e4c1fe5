// All settings of TamselHub: defaults, and their load from and save to the hub's key of the
// typed store (kHubSettingsKey). The main dialog holds one of these; the settings dialogs edit
// copies of single members; the workers read it.
#pragma once

#include <QRect>
#include <QString>
#include <array>
#include <optional>

namespace tamsel::hub {

// The store key of the hub's settings.
inline constexpr char kHubSettingsKey[] = "TamselHub\\100";

// The default folder of the booth product's files below the user's documents folder.
inline constexpr char kDefaultDidavFolder[] = "{documents}/Tamsel Didav for iPad";

// The status log file's default path (tokens expanded whenever a line is written).
inline constexpr char kDefaultStatusLogPath[] = "{documents}/Tamsel Didav for iPad/status_log_{dateLess8h}.log";

// Number of device-list columns whose widths are stored (Col0Width .. Col6Width).
inline constexpr int kStoredColumnCount = 7;

// Longest text value taken from the store (longer ones keep their default).
inline constexpr int kMaxSettingTextLength = 102400;

struct CHubSettings {
    CHubSettings();  // every member at its default

    // Network and service.
    bool enableSyncService = true;
    QString serverName;  // tokens
    int txPort = 5500;
    int rxPort = 5501;
    int syncPort = 5502;
    int pingInterval = 5;
    QString password;     // encrypted hex form, never plain
    QString downloadDir;  // tokens
    bool runCommandOnDownloadedFiles = false;
    QString cmdline;

    // Printing.
    bool print = false;
    bool resizeToFit = false;
    bool autoBleed = false;
    bool printCopiesAsSeparateDocs = false;
    bool suppressPrintingWhenQuotaUsed = false;
    bool logPrintStatusInXmlSummaryFile = true;
    int printWaitForOutputFileTimeout = 60;
    bool enableScanningForPrints = false;
    QString printFolder;  // tokens
    int maxAgeForPrintingInHours = 48;
    QString Printer2Filter;
    QString Printer3Filter;

    // Email and text messages.
    bool sendEmails = false;
    bool sendTexts = false;
    bool sendEmailsAndTextsAtStartup = false;
    QString emailFolder;  // tokens
    QString emailServer;
    int emailPort = 587;
    QString emailUsername;
    QString emailPassword;  // encrypted hex form
    QString emailFromAddr;
    bool emailAutoRotateJpegs = true;
    QString textFolder;  // tokens
    QString MmsTwilioFrom;
    QString MmsTwilioAccountSID;
    QString MmsTwilioAuthToken;  // encrypted hex form
    QString MmsCountryPrefix = QStringLiteral("+1");

    // Status log and purging.
    bool logStatusMsgs = false;
    QString statusLogPath;  // tokens
    bool purgeFiles = false;
    int purgeAgeInHours = 24;

    // Upload limits: the largest message an iPad may send (MB), the memory large uploads may
    // hold at once (MB; more wait) and the rate below which a sender is cut off (bytes a second
    // over the window, in seconds; 0: never).
    int maxMessageMB = 512;
    int memoryBudgetMB = 1024;
    int minUploadBytesPerSecond = 256;
    int uploadRateWindowSeconds = 60;
    QString purgeBaseDir;  // tokens

    // Reports.
    QString sharingDir;
    QString statsDir;
    QString surveyDir;
    bool surveyIncludeQRStrings = false;

    // Main window.
    bool stayOnTop = true;
    // The window's normal rectangle; set by load only when all four values were stored.
    std::optional<QRect> windowRect;
    // Column widths by index; load sets those stored as DWORD (low 16 bits); save writes
    // every entry, 0 where there is none.
    std::array<std::optional<int>, kStoredColumnCount> columnWidths{};

    // Read at start, never written.
    bool displayStorage = false;
    bool map2TamselDidav = false;

    // Reads every value of the key over the defaults; a value that is missing or of the wrong
    // type keeps its default. Returns false (and changes nothing) when the key does not exist.
    bool load();
    // Writes every value but displayStorage and map2TamselDidav. False when the store could
    // not be written.
    bool save() const;

    bool operator==(const CHubSettings&) const = default;
};

// The window rectangle as the store keeps it (right and bottom exclusive, as the registry's
// RECT is) and back.
QRect rectFromLtrb(int left, int top, int right, int bottom);

}  // namespace tamsel::hub
