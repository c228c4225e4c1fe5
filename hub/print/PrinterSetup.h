// One printer's settings as the hub keeps them: which CUPS printer, its paper, orientation,
// colour, duplex and the driver options chosen in the print set-up dialog. The hub stores three
// of them (printer 1, 2 and 3) in its settings key as two binary values each, PrinterDevMode
// (the page and driver settings) and PrinterDevNames (the printer's name), both UTF-8 JSON.
//
//   std::optional<PrinterSetup> s = PrinterSetup::systemDefault();   // the default CUPS printer
//   std::optional<PrinterSetup> chosen = editPrinterSetup(s, runDialog);  // after a print dialog
//   PrinterSetup::fromBytes(s->devModeBytes(), s->devNamesBytes()) == s
//
// Qt PrintSupport stays inside hub/print (linked privately): no type of it appears here.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPageLayout>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QPagedPaintDevice;

namespace tamsel::hub {

struct PrinterSetup {
    QString printerName;
    QString pageSizeKey;    // the driver's name of the paper ("w288h432", "A4"); empty: the printer's default
    QString pageSizeName;   // its shown name ("4x6")
    QSizeF pageSizePoints;  // its size in points (1/72 in), portrait
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    bool grayscale = false;
    int duplex = 0;           // Qt's QPrinter::DuplexMode
    QStringList cupsOptions;  // driver options: name, value, name, value, ...

    QByteArray devModeBytes() const;
    QByteArray devNamesBytes() const;
    // Nothing when either value is not a setup the hub wrote (empty, another format, no name).
    static std::optional<PrinterSetup> fromBytes(const QByteArray& devMode, const QByteArray& devNames);

    // The system's default printer with its own defaults; the first printer by name when no
    // default is set; nothing when there is no printer at all.
    static std::optional<PrinterSetup> systemDefault();

    bool operator==(const PrinterSetup&) const = default;
};

// The resolution pages are composed at for a printer that supports these resolutions: the
// highest up to 600 dpi, else the lowest above it, 300 when the driver names none.
int printResolution(const QList<int>& supported);

// The two lines that describe a printer in the Printer Setup dialog: its name, then its page.
// w and h: printable area in pixels; widthMm and heightMm: the same in millimetres; dpiX and
// dpiY: pixels per inch.
QString describePageSize(int w, int h, int widthMm, int heightMm, int dpiX, int dpiY);

// A print set-up dialog over a printer set up as start (a printer of the high resolution with
// Qt's defaults when nothing): edit gets that printer, a QPrinter (the caller, which shows Qt's
// print dialog, links Qt PrintSupport itself), and returns true when the user confirmed. Then the
// printer's setup as edit left it; nothing when it was not confirmed.
std::optional<PrinterSetup> editPrinterSetup(const std::optional<PrinterSetup>& start,
                                             const std::function<bool(QPagedPaintDevice& printer)>& edit);

}  // namespace tamsel::hub
