/*
 * Turns a printer setup into two JSON byte blocks and back, reads it from a Qt QPrinter and
 * applies it to one, and picks the system printer and a print resolution. devModeBytes holds the
 * page, orientation, colour, duplex and driver options, and devNamesBytes holds the printer name.
 * fromBytes needs both blocks, the format marker and a printer name, and keeps only the fields
 * that are well formed. editPrinterSetup applies a starting setup to a high-resolution printer,
 * lets the caller edit it, and reads the result back with setupFromPrinter.
 */
#include "hub/print/PrinterSetup.h"

#include "common/Utf8.h"
#include "hub/print/PrintSupportInternal.h"

#include <QPageSize>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace tamsel::hub {

namespace {

using Json = nlohmann::ordered_json;

// The key under which Qt's print dialog and CUPS engine keep the driver options of a printer.
constexpr auto kCupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);
// The marker fromBytes checks in the mode block, so bytes in any other layout are refused.
constexpr char kSetupFormat[] = "tamsel-printer-setup";

std::optional<Json> parseObject(const QByteArray& bytes) {
    // Parsing without exceptions: malformed bytes give a discarded value, which, like any
    // non-object, yields nothing.
    Json j = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

// The printer's current driver options as the Qt print dialog keeps them (name, value pairs).
QStringList cupsOptionsOf(QPrinter& printer) {
    QPrintEngine* engine = printer.printEngine();
    return engine ? engine->property(kCupsOptionsKey).toStringList() : QStringList();
}

void setCupsOptions(QPrinter& printer, const QStringList& options) {
    // Driver options are set only on a printer that prints natively, not on one that writes a PDF
    // file.
    if (printer.outputFormat() != QPrinter::NativeFormat) return;
    if (QPrintEngine* engine = printer.printEngine()) engine->setProperty(kCupsOptionsKey, options);
}

}  // namespace

QByteArray PrinterSetup::devModeBytes() const {
    Json j;
    j["format"] = kSetupFormat;
    // The size is kept as key, name and points, so applySetup can rebuild it from the points when
    // the key is not among the printer's sizes.
    j["pageSize"] = {{"key", utf8(pageSizeKey)},
                     {"name", utf8(pageSizeName)},
                     {"width", pageSizePoints.width()},
                     {"height", pageSizePoints.height()}};
    j["orientation"] = orientation == QPageLayout::Landscape ? "landscape" : "portrait";
    j["color"] = grayscale ? "grayscale" : "color";
    // Stored as the integer of QPrinter::DuplexMode; fromBytes clamps it back into that enum's
    // range.
    j["duplex"] = duplex;
    Json options = Json::array();
    for (const QString& o : cupsOptions) options.push_back(utf8(o));
    j["cupsOptions"] = options;
    const std::string s = j.dump();
    return QByteArray(s.data(), qsizetype(s.size()));
}

QByteArray PrinterSetup::devNamesBytes() const {
    Json j;
    j["device"] = utf8(printerName);
    j["driver"] = "CUPS";
    const std::string s = j.dump();
    return QByteArray(s.data(), qsizetype(s.size()));
}

std::optional<PrinterSetup> PrinterSetup::fromBytes(const QByteArray& devMode, const QByteArray& devNames) {
    const std::optional<Json> mode = parseObject(devMode);
    const std::optional<Json> names = parseObject(devNames);
    // A missing format, or any text other than the marker, refuses the pair, as does an empty
    // device name below.
    if (!mode || !names || jsonString(*mode, "format") != QLatin1String(kSetupFormat)) return std::nullopt;
    PrinterSetup s;
    s.printerName = jsonString(*names, "device");
    if (s.printerName.isEmpty()) return std::nullopt;
    // A missing or non-object pageSize leaves the defaults; a width or height that is not above
    // zero leaves pageSizePoints untouched.
    if (const auto page = mode->find("pageSize"); page != mode->end() && page->is_object()) {
        s.pageSizeKey = jsonString(*page, "key");
        s.pageSizeName = jsonString(*page, "name");
        const double w = page->value("width", 0.0);
        const double h = page->value("height", 0.0);
        if (w > 0 && h > 0) s.pageSizePoints = QSizeF(w, h);
    }
    // Anything but "landscape" reads as portrait, and anything but "grayscale" reads as colour.
    s.orientation =
        jsonString(*mode, "orientation") == QLatin1String("landscape") ? QPageLayout::Landscape : QPageLayout::Portrait;
    s.grayscale = jsonString(*mode, "color") == QLatin1String("grayscale");
    if (const auto d = mode->find("duplex"); d != mode->end() && d->is_number_integer())
        s.duplex = std::clamp(d->get<int>(), 0, int(QPrinter::DuplexShortSide));
    if (const auto o = mode->find("cupsOptions"); o != mode->end() && o->is_array()) {
        // Non-string entries are skipped; an odd count then loses its last string, so five strings
        // keep four, as two name/value pairs.
        for (const Json& v : *o)
            if (v.is_string()) s.cupsOptions << QString::fromStdString(v.get<std::string>());
        if (s.cupsOptions.size() % 2) s.cupsOptions.removeLast();  // pairs only
    }
    return s;
}

PrinterSetup setupFromPrinter(QPrinter& printer) {
    PrinterSetup s;
    s.printerName = printer.printerName();
    const QPageLayout layout = printer.pageLayout();
    const QPageSize page = layout.pageSize();
    s.pageSizeKey = page.key();
    s.pageSizeName = page.name();
    s.pageSizePoints = page.size(QPageSize::Point);
    s.orientation = layout.orientation();
    s.grayscale = printer.colorMode() == QPrinter::GrayScale;
    s.duplex = int(printer.duplex());
    s.cupsOptions = cupsOptionsOf(printer);
    return s;
}

void applySetup(const PrinterSetup& setup, QPrinter& printer) {
    // Looked up by name for the printer's supported sizes and resolutions.
    const QPrinterInfo info = QPrinterInfo::printerInfo(setup.printerName);
    printer.setPrinterName(setup.printerName);
    QPageSize page;
    // The page is chosen in order: the printer's size with the same key, then one built from the
    // points by fuzzy match, then the printer's default; when none is valid the page size is left
    // as it is.
    if (!setup.pageSizeKey.isEmpty()) {
        const QList<QPageSize> sizes = info.supportedPageSizes();
        const auto it =
            std::find_if(sizes.begin(), sizes.end(), [&](const QPageSize& p) { return p.key() == setup.pageSizeKey; });
        if (it != sizes.end()) page = *it;
    }
    if (!page.isValid() && setup.pageSizePoints.isValid() && !setup.pageSizePoints.isEmpty())
        page = QPageSize(setup.pageSizePoints, QPageSize::Point, setup.pageSizeName, QPageSize::FuzzyMatch);
    if (!page.isValid()) page = info.defaultPageSize();
    if (page.isValid()) printer.setPageSize(page);
    printer.setPageOrientation(setup.orientation);
    // The printable area is what the device allows: no margins of the hub's own.
    const QPageLayout layout = printer.pageLayout();
    // Runs after size and orientation are set, because the minimum margins depend on both.
    printer.setPageMargins(layout.minimumMargins(), layout.units());
    printer.setResolution(printResolution(info.supportedResolutions()));
    printer.setColorMode(setup.grayscale ? QPrinter::GrayScale : QPrinter::Color);
    printer.setDuplex(QPrinter::DuplexMode(setup.duplex));
    setCupsOptions(printer, setup.cupsOptions);
}

// The default printer, or else the first available name in case-insensitive order; nothing when
// there is no printer.
std::optional<PrinterSetup> PrinterSetup::systemDefault() {
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        QStringList names = QPrinterInfo::availablePrinterNames();
        if (names.isEmpty()) return std::nullopt;
        names.sort(Qt::CaseInsensitive);
        info = QPrinterInfo::printerInfo(names.first());
        if (info.isNull()) return std::nullopt;
    }
    PrinterSetup s;
    s.printerName = info.printerName();
    const QPageSize page = info.defaultPageSize();
    if (page.isValid()) {
        s.pageSizeKey = page.key();
        s.pageSizeName = page.name();
        s.pageSizePoints = page.size(QPageSize::Point);
    }
    s.grayscale = info.defaultColorMode() == QPrinter::GrayScale;
    s.duplex = int(info.defaultDuplexMode());
    // Auto duplex is stored as none.
    if (s.duplex == int(QPrinter::DuplexAuto)) s.duplex = int(QPrinter::DuplexNone);
    return s;
}

// Picks the highest supported resolution up to 600, or else the lowest above 600, or else 300;
// values below 1 are ignored. {300, 600, 1200} gives 600, {1200, 2400} gives 1200, and an empty
// list gives 300.
int printResolution(const QList<int>& supported) {
    int best = 0;
    int lowestAbove = 0;
    for (int r : supported) {
        if (r < 1) continue;
        if (r <= 600)
            best = std::max(best, r);
        else if (lowestAbove == 0 || r < lowestAbove)
            lowestAbove = r;
    }
    if (best) return best;
    return lowestAbove ? lowestAbove : 300;
}

QString describePageSize(int w, int h, int widthMm, int heightMm, int dpiX, int dpiY) {
    // Without positive resolutions, inches cannot be worked out, so pixels and millimetres are
    // given.
    if (dpiX < 1 || dpiY < 1)
        return QString::asprintf("Page width: %d pixels (%d mm), height: %d pixels (%d mm)\n", w, widthMm, h, heightMm);
    QString s = QStringLiteral("Page size in inches: ") + QString::asprintf("%0.2lf", double(w) / dpiX) +
                QLatin1Char('"') + QStringLiteral(" x ") + QString::asprintf("%0.2lf", double(h) / dpiY) +
                QLatin1Char('"') + QStringLiteral(", size in pixels: ") + QString::number(w) + QStringLiteral(" x ") +
                QString::number(h);
    // Trims the decimals of whole and half inches: 4.00" becomes 4" and 6.50" becomes 6.5".
    s.replace(QStringLiteral(".00\""), QStringLiteral("\""));
    s.replace(QStringLiteral(".50\""), QStringLiteral(".5\""));
    return s;
}

std::optional<PrinterSetup> editPrinterSetup(const std::optional<PrinterSetup>& start,
                                             const std::function<bool(QPagedPaintDevice& printer)>& edit) {
    QPrinter printer(QPrinter::HighResolution);
    if (start) applySetup(*start, printer);
    // Nothing when there is no editor or it returns false; otherwise the setup as the edit left
    // the printer.
    if (!edit || !edit(printer)) return std::nullopt;
    return setupFromPrinter(printer);
}

}  // namespace tamsel::hub
