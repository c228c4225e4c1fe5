// The one QR code renderer of TamselEditor: a text becomes a 500 x 500 QR image.
//
// How callers use it: the Local Syncing dialog, the admin and secure QR dialogs and the
// command-line QR mode call RenderQRCodeBitmap with their QR text, an error-correction index
// and an optional overlay picture, then draw the image scaled into a square or save it as PNG.
// A null image means the text cannot be encoded (empty, or too long for the level): draw
// nothing, save nothing.
#pragma once

#include <QImage>
#include <QString>

namespace tamsel::editor {

// Side of every rendered code in pixels.
constexpr int kQRCodeImageSize = 500;

// Error-correction index: 0 Low (L), 1 Medium (M), 2 High (Q), 3 Highest (H); values outside
// 0..3 are clamped. The text is encoded in 8-bit mode, case-sensitive, smallest version that
// fits, after conversion to Windows-1252 (characters it lacks become '?'). Each module is one
// pixel of a (w + 6) x (w + 6) image with a white border of three modules, enlarged without
// smoothing to 500 x 500 (24-bit RGB). When overlayPath is not empty the picture there is
// drawn stretched over the whole image (alpha blended); an unreadable picture is skipped.
// The last encoded symbol is cached (text and index), so repaints do not re-encode; the
// function may be called from any thread.
QImage RenderQRCodeBitmap(const QString& text, int errorCorrectionIndex, const QString& overlayPath);

// The module count per side of the symbol for text at that level, 0 when it cannot be encoded
// (used by tests and by callers that want to warn before drawing).
int QRCodeSymbolWidth(const QString& text, int errorCorrectionIndex);

// Saves a rendered code as PNG, atomically; false when the file cannot be written.
bool SaveQRCodePng(const QImage& image, const QString& path);

// The quality combo items of the QR dialogs, in index order: "Low", "Medium", "High", "Highest".
QStringList QRQualityNames();

}  // namespace tamsel::editor
