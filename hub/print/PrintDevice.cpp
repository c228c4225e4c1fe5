/*
 * Sends a composed page to a CUPS printer by way of a temporary PDF. open resolves the setup's
 * printer through Qt and applies the setup to a high-resolution QPrinter. It then records the page
 * layout, the resolution, and the printable and paper sizes in device pixels, which the page
 * composer works from. printDocument writes the page the asked number of times into a PDF with
 * writePagesPdf. It then submits the PDF with cupsPrintFile2 together with the setup's CUPS
 * options, media, sides, colour mode and copy count.
 */
#include "hub/print/PrintDevice.h"

#include "hub/print/PrintSupportInternal.h"
#include "hub/sharing/PrivateTempFolder.h"

#include <cups/cups.h>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

namespace tamsel::hub {

std::optional<PrinterTarget> CupsPrintDevice::open(const PrinterSetup& setup, QString* error) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(setup.printerName);
    if (info.isNull()) {
        if (error) *error = QStringLiteral("no such printer");
        return std::nullopt;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    applySetup(setup, printer);
    PrinterTarget t;
    t.setup = setup;
    t.paper = printer.pageLayout();
    t.resolution = printer.resolution();
    const QRectF printable = printer.pageRect(QPrinter::DevicePixel);
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    // The metrics are rounded device pixels at the printer's resolution, the same resolution the
    // PDF writer is given later.
    t.metrics = {qRound(printable.width()), qRound(printable.height()), qRound(paper.width()), qRound(paper.height())};
    t.driverCopies = printer.supportsMultipleCopies();
    return t;
}

bool writePagesPdf(const PrinterTarget& target, const QString& title, const QImage& page, int pages,
                   const QString& path, QString* error) {
    QPdfWriter writer(path);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Tamsel Hub"));
    writer.setResolution(target.resolution);
    // The page image has the paper's size and is laid on the paper from its corner; the part
    // outside the printable area is left to the printer.
    QPageLayout layout = target.paper;
    layout.setMode(QPageLayout::FullPageMode);
    writer.setPageLayout(layout);
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error) *error = QStringLiteral("cannot write the print document ") + path;
        return false;
    }
    for (int i = 0; i < pages; ++i) {
        // newPage comes before every page but the first, so the one image is drawn once per page.
        if (i > 0) writer.newPage();
        painter.drawImage(0, 0, page);
    }
    if (!painter.end()) {
        if (error) *error = QStringLiteral("cannot write the print document ") + path;
        return false;
    }
    return true;
}

bool CupsPrintDevice::printDocument(const PrinterTarget& target, const QString& title, const QImage& page, int pages,
                                    int copies, QString* error) {
    QTemporaryFile file(PrivateTempFolder() + QStringLiteral("/print-XXXXXX.pdf"));
    if (!file.open()) {
        if (error) *error = QStringLiteral("cannot make a print document: ") + file.errorString();
        return false;
    }
    // The file is opened only to reserve a unique name and is then closed so QPdfWriter can write
    // it by path. QTemporaryFile removes it when it goes out of scope, after cupsPrintFile2 has
    // returned.
    file.close();
    if (!writePagesPdf(target, title, page, pages, file.fileName(), error)) return false;

    cups_option_t* options = nullptr;
    int count = 0;
    const auto add = [&](const QString& name, const QString& value) {
        // cupsAddOption returns the new count and may reallocate options, so both are updated on
        // each call.
        count = cupsAddOption(name.toUtf8().constData(), value.toUtf8().constData(), count, &options);
    };
    const QStringList& chosen = target.setup.cupsOptions;
    // cupsOptions holds names and values in turn, and an odd last entry is skipped.
    for (qsizetype i = 0; i + 1 < chosen.size(); i += 2) add(chosen[i], chosen[i + 1]);
    const QString media = target.paper.pageSize().key();
    if (!media.isEmpty()) add(QStringLiteral("media"), media);
    static const char* const sides[] = {"one-sided", "two-sided-long-edge", "two-sided-long-edge",
                                        "two-sided-short-edge"};
    // duplex 0 is one-sided, 1 and 2 are long edge and 3 is short edge. Any other value sends no
    // sides option, and copies below 1 are sent as 1.
    if (target.setup.duplex >= 0 && target.setup.duplex <= 3)
        add(QStringLiteral("sides"), QString::fromLatin1(sides[target.setup.duplex]));
    if (target.setup.grayscale) add(QStringLiteral("print-color-mode"), QStringLiteral("monochrome"));
    add(QStringLiteral("copies"), QString::number(std::max(copies, 1)));

    const int job =
        cupsPrintFile2(CUPS_HTTP_DEFAULT, target.setup.printerName.toUtf8().constData(),
                       QFile::encodeName(file.fileName()).constData(), title.toUtf8().constData(), count, options);
    cupsFreeOptions(count, options);
    // cupsPrintFile2 returns job id 0 on failure, with the reason in cupsLastErrorString.
    if (job == 0) {
        if (error) *error = QString::fromUtf8(cupsLastErrorString());
        return false;
    }
    return true;
}

}  // namespace tamsel::hub
