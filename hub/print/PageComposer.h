// The page of a print job, composed at the printer's resolution: the print image turned to the
// page's orientation, printed twice for a double strip, fitted to the printable area when asked
// (else one image pixel per printer pixel), centred on a white sheet of the paper's size, and
// with auto bleed its edge pixels stretched over the margins.
//
//   PageMetrics m{pw, ph, paperW, paperH};
//   QString error;
//   QImage page = ComposePrintPage(imagePath, m, {doubleStrip, resizeToFit, autoBleed}, &error);
//
// Decoding is the costly part of a job, in time and memory: a photo that is fitted to the page
// is decoded at about the size it is printed at (JPEG decoders scale while they decode), and
// one printed pixel for pixel only where it lands on the paper (JPEG decoders decode just that
// part), so a photo far larger than the paper needs no more memory than the page.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

namespace tamsel::hub {

struct PageMetrics {
    int printableWidth = 0;   // pw
    int printableHeight = 0;  // ph
    int paperWidth = 0;       // physW
    int paperHeight = 0;      // physH
};

struct ComposeOptions {
    bool doubleStrip = false;
    bool resizeToFit = false;
    bool autoBleed = false;
};

// Where the print image goes, worked out from its size alone.
struct PagePlan {
    bool rotate = false;           // turned 90 degrees clockwise
    bool stackVertically = false;  // double strip: the second copy below the first (else to its right)
    QSize composed;                // the turned (and doubled) image, before fitting
    QSize target;                  // its size on the page
    QPoint offset;                 // its top-left corner on the paper (negative: cropped)
    QSize copy;                    // one copy on the page (the target, or its half for a double strip)
};
PagePlan planPrintPage(QSize imageSize, const PageMetrics& metrics, const ComposeOptions& options);

// The page from a decoded image.
QImage ComposePrintPage(const QImage& image, const PageMetrics& metrics, const ComposeOptions& options);
// The page from an image file; a null image (with *error) when the file is no image.
QImage ComposePrintPage(const QString& imagePath, const PageMetrics& metrics, const ComposeOptions& options,
                        QString* error = nullptr);

}  // namespace tamsel::hub
