/*
 * Keeps the hub's current printer setup and stores per-printer setups as binary values under a
 * store key. LoadPrinterSettings reads a printer's two values and hands them to SetPrinterDevices,
 * which parses them and replaces current_ under the printer-settings lock. SavePrinterSettings
 * goes the other way through GetPrinterDevices. SelectPrinterForId picks printer 2 or 3 by filter,
 * else printer 1, and loads that printer's setup.
 */
#include "hub/print/HubPrinters.h"

#include "common/EventInfo.h"
#include "hub/core/HubSettings.h"
#include "platform/RegStore.h"

#include <regex>

namespace tamsel::hub {

// n = 2 gives "_printer_2", while 1 and anything below give no suffix, so printer 1's values carry
// the bare names.
QString printerValueSuffix(int n) { return n > 1 ? QStringLiteral("_printer_%1").arg(n) : QString(); }

bool printerFilterSelects(const QString& filter, const QString& printerId, bool* invalid) {
    if (filter.isEmpty()) return false;
    // left() of a shorter id is the whole id, so the filter "Canon" selects "canon-sel" but not
    // "Can".
    if (printerId.left(filter.size()).compare(filter, Qt::CaseInsensitive) == 0) return true;
    if (printerId.size() > kMaxRegexPrinterIdLength) return false;
    try {
        const std::wregex re(filter.toStdWString(), std::regex_constants::ECMAScript);
        return std::regex_match(printerId.toStdWString(), re);
    } catch (const std::regex_error&) {
        // *invalid is only ever set and never cleared, so the caller starts it at false.
        if (invalid) *invalid = true;
        return false;
    }
}

CHubPrinters::CHubPrinters(QString keyPath)
    : keyPath_(keyPath.isEmpty() ? QString::fromLatin1(kHubSettingsKey) : std::move(keyPath)) {}

bool CHubPrinters::LoadPrinterSettings(int n) {
    const RegKey key = RegKey::open(keyPath_);
    if (!key.isValid()) return false;
    const QString suffix = printerValueSuffix(n);
    const std::optional<QByteArray> names = key.binary(QStringLiteral("PrinterDevNames") + suffix);
    const std::optional<QByteArray> mode = key.binary(QStringLiteral("PrinterDevMode") + suffix);
    const auto usable = [](const std::optional<QByteArray>& v) {
        return v && !v->isEmpty() && v->size() <= kMaxPrinterValueBytes;
    };
    // Both values must be present, non-empty and at most 102,399 bytes. Otherwise nothing is
    // parsed and the current printer stays.
    if (!usable(names) || !usable(mode)) return false;
    return SetPrinterDevices(*mode, *names);
}

bool CHubPrinters::SavePrinterSettings(int n) {
    QByteArray mode, names;
    // GetPrinterDevices falls back on the system default, so when no printer is held the default
    // is what gets stored.
    if (!GetPrinterDevices(mode, names)) return false;
    RegKey key = RegKey::open(keyPath_);
    if (!key.isValid()) return false;
    const QString suffix = printerValueSuffix(n);
    RegValueMap values;
    values[QStringLiteral("PrinterDevMode") + suffix] = RegValue::fromBinary(mode);
    values[QStringLiteral("PrinterDevNames") + suffix] = RegValue::fromBinary(names);
    key.setValues(values);
    return true;
}

bool CHubPrinters::GetPrinterDevices(QByteArray& devMode, QByteArray& devNames) {
    const std::optional<PrinterSetup> setup = GetPrinterDeviceDefaults();
    if (!setup) return false;
    devMode = setup->devModeBytes();
    devNames = setup->devNamesBytes();
    return true;
}

bool CHubPrinters::SetPrinterDevices(const QByteArray& devMode, const QByteArray& devNames) {
    if (devMode.isEmpty() || devNames.isEmpty()) return false;
    const std::optional<PrinterSetup> setup = PrinterSetup::fromBytes(devMode, devNames);
    if (!setup) return false;
    // Parsing happens before the lock is taken, and only the assignment is guarded.
    PrinterSettingsLock lock;
    current_ = setup;
    return true;
}

std::optional<PrinterSetup> CHubPrinters::GetPrinterDeviceDefaults() {
    PrinterSettingsLock lock;
    // The system default is fetched only while nothing is held and is then kept in current_. A
    // missing default is asked for again on the next call.
    if (!current_ && systemDefault) current_ = systemDefault();
    return current_;
}

void CHubPrinters::SetCurrent(const PrinterSetup& setup) {
    PrinterSettingsLock lock;
    current_ = setup;
}

std::optional<PrinterSetup> CHubPrinters::current() const {
    PrinterSettingsLock lock;
    return current_;
}

int CHubPrinters::SelectPrinterForId(const QString& printerId, const QString& filter2, const QString& filter3,
                                     const LogSink& log) {
    int chosen = 1;
    // Printer 2 is tested before printer 3, so when both filters select the id, printer 2 wins.
    for (const auto& [n, filter] : {std::pair{2, filter2}, std::pair{3, filter3}}) {
        bool invalid = false;
        const bool selects = printerFilterSelects(filter, printerId, &invalid);
        if (invalid) {
            bool first;
            {
                std::lock_guard lock(reportedMutex_);
                // reportedFilters_ is keyed by filter text alone, so one invalid text used for
                // both printers is logged once.
                first = !reportedFilters_.contains(filter);
                reportedFilters_.insert(filter);
            }
            if (first && log)
                log(QStringLiteral("Printer %1 filter is no valid regular expression, only its prefix selects "
                                   "printer %1: ")
                        .arg(n) +
                    filter);
        }
        if (selects) {
            chosen = n;
            break;
        }
    }
    // When nothing is stored for the chosen printer, the current printer stays and the number is
    // still returned.
    LoadPrinterSettings(chosen);
    return chosen;
}

}  // namespace tamsel::hub
