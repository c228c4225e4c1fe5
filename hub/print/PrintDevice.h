// Where print jobs go. The CUPS device measures the printer through Qt's print support (paper,
// printable area and resolution of its driver), writes each print document as a PDF of the
// composed pages and hands it to CUPS as one job, so that a job CUPS refuses is reported
// instead of counting as printed. Tests put a recording device in its place.
#pragma once

#include "hub/print/PageComposer.h"
#include "hub/print/PrinterSetup.h"

#include <QImage>
#include <QPageLayout>
#include <QString>
#include <optional>

namespace tamsel::hub {

// A printer made ready for one job.
struct PrinterTarget {
    PrinterSetup setup;
    QPageLayout paper;          // the paper, with the printer's own margins
    int resolution = 300;       // pixels per inch of the pages
    PageMetrics metrics;        // printable area and paper in pixels
    bool driverCopies = false;  // the driver makes copies of a page itself
};

class PrintDevice {
public:
    virtual ~PrintDevice() = default;
    // Nothing (with *error) when the printer cannot be used.
    virtual std::optional<PrinterTarget> open(const PrinterSetup& setup, QString* error) = 0;
    // One print document named title: pages pages, each the page image laid on the paper from
    // its corner, copies copies of it made by the driver. False (with *error) when the printer
    // refused it.
    virtual bool printDocument(const PrinterTarget& target, const QString& title, const QImage& page, int pages,
                               int copies, QString* error) = 0;
};

class CupsPrintDevice : public PrintDevice {
public:
    std::optional<PrinterTarget> open(const PrinterSetup& setup, QString* error) override;
    bool printDocument(const PrinterTarget& target, const QString& title, const QImage& page, int pages, int copies,
                       QString* error) override;
};

// Writes the pages as a PDF of the target's paper at its resolution to path.
bool writePagesPdf(const PrinterTarget& target, const QString& title, const QImage& page, int pages,
                   const QString& path, QString* error);

}  // namespace tamsel::hub
