/*
 * Turns a text into a 500 x 500 RGB QR image. The text is converted to Windows-1252 and encoded
 * once per distinct text and level, and the symbol is kept in a process-wide cache behind a mutex.
 * drawModules then fills a grey buffer, which is copied into three channels, and an optional
 * overlay is painted on top. QRCodeSymbolWidth uses the same cache, so asking for the width and
 * then rendering the same text encodes it only once. Saving encodes PNG bytes in memory and passes
 * them to writeFileAtomically.
 */
#include "editor/sync/QRCodeRenderer.h"

#include "editor/sync/QRModules.h"
#include "platform/AtomicFile.h"
#include "platform/Codepage.h"

#include <QBuffer>
#include <QPainter>
#include <QStringList>

#include <memory>
#include <mutex>

namespace tamsel::editor {

namespace {

struct QRcodeDeleter {
    void operator()(QRcode* c) const {
        if (c) QRcode_free(c);
    }
};
using SymbolPtr = std::shared_ptr<QRcode>;

// The last text, index and symbol. The symbol is shared so that a caller on another thread
// can keep drawing one that a newer call has already replaced.
struct EncodeCache {
    std::mutex lock;
    QString text;
    int index = -1;
    SymbolPtr symbol;
};

EncodeCache& cache() {
    static EncodeCache c;
    return c;
}

SymbolPtr encodeCached(const QString& text, int index) {
    EncodeCache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    // A hit returns the stored symbol even when it is null, so a text that failed to encode is not
    // tried again on every repaint.
    if (c.index == index && c.text == text) return c.symbol;
    c.text = text;
    c.index = index;
    const QByteArray bytes = tamsel::toWindows1252(text);
    // Empty bytes never reach the encoder; version 0 asks for the smallest version that fits,
    // 8-bit mode, case-sensitive, and a null result means the text cannot be encoded.
    QRcode* raw = bytes.isEmpty()
                      ? nullptr
                      : QRcode_encodeString(bytes.constData(), 0, tamsel::editor::qr::levelOf(index), QR_MODE_8, 1);
    // The deleter runs only when the last holder lets go, so a thread still drawing a replaced
    // symbol keeps it alive.
    c.symbol = SymbolPtr(raw, QRcodeDeleter());
    return c.symbol;
}

}  // namespace

QImage RenderQRCodeBitmap(const QString& text, int errorCorrectionIndex, const QString& overlayPath) {
    const SymbolPtr symbol = encodeCached(text, tamsel::editor::qr::clampLevelIndex(errorCorrectionIndex));
    if (!symbol) return {};
    // One byte per pixel, 500 x 500 = 250000 bytes, 0 black and 255 white.
    std::vector<unsigned char> grey(size_t(kQRCodeImageSize) * kQRCodeImageSize);
    tamsel::editor::qr::drawModules(*symbol, kQRCodeImageSize, grey.data());
    QImage out(kQRCodeImageSize, kQRCodeImageSize, QImage::Format_RGB888);
    for (int y = 0; y < kQRCodeImageSize; ++y) {
        uchar* line = out.scanLine(y);
        const unsigned char* row = &grey[size_t(y) * kQRCodeImageSize];
        for (int x = 0; x < kQRCodeImageSize; ++x) line[3 * x] = line[3 * x + 1] = line[3 * x + 2] = row[x];
    }

    if (!overlayPath.isEmpty()) {
        QImage overlay;
        if (overlay.load(overlayPath) && !overlay.isNull()) {
            // The overlay is painted on a 32-bit copy, which is then converted back, so the result
            // is 24-bit RGB with or without an overlay.
            QImage canvas = out.convertToFormat(QImage::Format_RGB32);
            {
                // The painter lives in its own scope so that it has finished with the canvas
                // before the canvas is converted.
                QPainter p(&canvas);
                p.drawImage(QRect(0, 0, kQRCodeImageSize, kQRCodeImageSize), overlay);
            }
            out = canvas.convertToFormat(QImage::Format_RGB888);
        }
    }
    return out;
}

int QRCodeSymbolWidth(const QString& text, int errorCorrectionIndex) {
    const SymbolPtr symbol = encodeCached(text, tamsel::editor::qr::clampLevelIndex(errorCorrectionIndex));
    // 0 for text that cannot be encoded, the same case in which rendering returns a null image.
    return symbol ? symbol->width : 0;
}

bool SaveQRCodePng(const QImage& image, const QString& path) {
    if (image.isNull() || path.isEmpty()) return false;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return false;
    return tamsel::writeFileAtomically(path, png);
}

QStringList QRQualityNames() {
    return {QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High"), QStringLiteral("Highest")};
}

}  // namespace tamsel::editor
