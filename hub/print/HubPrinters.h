// The hub's three printers: the current printer (one at a time, as the print set-up dialog and
// the print jobs leave it) and the stored setups of printer 1 (the default printer), 2 and 3
// in the hub's settings key. Replacing the current printer and fetching the system default
// happen under the process-wide printer-settings lock (common/EventInfo.h); everything else
// works on copies, so a replacement never changes what a running job uses.
//
//   CHubPrinters printers;                    // one per hub window, shared with the print thread
//   printers.LoadPrinterSettings(1);          // start-up
//   int n = printers.SelectPrinterForId(id, filter2, filter3, log);   // a print job
//   std::optional<PrinterSetup> s = printers.GetPrinterDeviceDefaults();
//
// Stored values (binary, 1 to 102,399 bytes): PrinterDevMode and PrinterDevNames for printer
// 1, PrinterDevMode_printer_2 / PrinterDevNames_printer_2 and _printer_3 for printers 2 and 3.
#pragma once

#include "hub/print/PrinterSetup.h"
#include "platform/LogSink.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>

namespace tamsel::hub {

// The largest stored value that is read (one byte less than the read buffer).
inline constexpr int kMaxPrinterValueBytes = 102399;

// "" for printer 1, "_printer_<n>" above.
QString printerValueSuffix(int n);

// Whether a printer filter selects a printer id: the filter equals the id's first characters
// (as many as the filter has) ignoring case, or, as an ECMAScript regular expression
// (case-sensitive), matches the whole id. An empty filter selects nothing. A filter that is no
// valid expression only selects by its prefix and sets *invalid. Ids longer than
// kMaxRegexPrinterIdLength are only tested by the prefix (a long text could exhaust the
// matcher's stack).
bool printerFilterSelects(const QString& filter, const QString& printerId, bool* invalid = nullptr);
inline constexpr int kMaxRegexPrinterIdLength = 1000;

class CHubPrinters {
public:
    // keyPath: the store key holding the stored setups (the hub's settings key by default).
    explicit CHubPrinters(QString keyPath = QString());

    // Makes printer n's stored setup current; false (the current printer unchanged) when
    // nothing usable is stored for n.
    bool LoadPrinterSettings(int n);
    // Stores the current printer (the system default when none is held) as printer n.
    bool SavePrinterSettings(int n);
    // Copies of the current printer's two values; false when there is no printer at all.
    bool GetPrinterDevices(QByteArray& devMode, QByteArray& devNames);
    // Makes the setup in the two values current; false when a value is empty or no setup.
    bool SetPrinterDevices(const QByteArray& devMode, const QByteArray& devNames);
    // The current printer, after taking the system default when none is held.
    std::optional<PrinterSetup> GetPrinterDeviceDefaults();
    // Makes setup current (the print set-up dialog's result).
    void SetCurrent(const PrinterSetup& setup);
    std::optional<PrinterSetup> current() const;

    // Chooses printer 2, 3 or 1 by the filters and makes its stored setup current (the current
    // printer stays when that printer was never set up). Returns the number chosen. An invalid
    // filter is reported through log once (per filter text) and selects by its prefix only.
    int SelectPrinterForId(const QString& printerId, const QString& filter2, const QString& filter3,
                           const LogSink& log = {});

    // Where the system default printer comes from (tests replace it).
    std::function<std::optional<PrinterSetup>()> systemDefault = &PrinterSetup::systemDefault;

private:
    QString keyPath_;
    std::optional<PrinterSetup> current_;  // under the printer-settings lock
    std::mutex reportedMutex_;
    QSet<QString> reportedFilters_;
};

}  // namespace tamsel::hub
