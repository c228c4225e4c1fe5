#include "editor/sync/QRCodeRenderer.h"

#include "platform/AtomicFile.h"
#include "platform/Codepage.h"

#include <QBuffer>
#include <QPainter>
#include <QStringList>

#include <memory>
#include <mutex>

#include <qrencode.h>

namespace {

struct QRcodeDeleter {
    void operator()(QRcode* c) const {
        if (c) QRcode_free(c);
    }
};
using SymbolPtr = std::shared_ptr<QRcode>;

QRecLevel levelOf(int index) {
    switch (index) {
    case 0: return QR_ECLEVEL_L;
    case 1: return QR_ECLEVEL_M;
    case 2: return QR_ECLEVEL_Q;
    default: return index <= 0 ? QR_ECLEVEL_L : QR_ECLEVEL_H;
    }
}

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
    if (c.index == index && c.text == text) return c.symbol;
    c.text = text;
    c.index = index;
    const QByteArray bytes = tamsel::toWindows1252(text);
    QRcode* raw = bytes.isEmpty() ? nullptr : QRcode_encodeString(bytes.constData(), 0, levelOf(index), QR_MODE_8, 1);
    c.symbol = SymbolPtr(raw, QRcodeDeleter());
    return c.symbol;
}

int clampIndex(int index) { return index < 0 ? 0 : (index > 3 ? 3 : index); }

}  // namespace

QImage RenderQRCodeBitmap(const QString& text, int errorCorrectionIndex, const QString& overlayPath) {
    const SymbolPtr symbol = encodeCached(text, clampIndex(errorCorrectionIndex));
    if (!symbol) return {};
    const int w = symbol->width;
    const int n = w + 6;

    // Module image: one pixel per module, three white modules of border.
    std::vector<unsigned char> dark(size_t(n) * size_t(n), 0);
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x)
            dark[size_t(y + 3) * n + size_t(x + 3)] = symbol->data[size_t(y) * w + x] & 1;

    // Enlarged without smoothing: every output pixel takes the module under it.
    QImage out(kQRCodeImageSize, kQRCodeImageSize, QImage::Format_RGB888);
    std::vector<int> srcOf(kQRCodeImageSize);
    for (int i = 0; i < kQRCodeImageSize; ++i) srcOf[i] = i * n / kQRCodeImageSize;
    for (int y = 0; y < kQRCodeImageSize; ++y) {
        uchar* line = out.scanLine(y);
        const unsigned char* row = &dark[size_t(srcOf[y]) * n];
        for (int x = 0; x < kQRCodeImageSize; ++x) {
            const uchar v = row[srcOf[x]] ? 0 : 255;
            line[3 * x] = line[3 * x + 1] = line[3 * x + 2] = v;
        }
    }

    if (!overlayPath.isEmpty()) {
        QImage overlay;
        if (overlay.load(overlayPath) && !overlay.isNull()) {
            QImage canvas = out.convertToFormat(QImage::Format_RGB32);
            {
                QPainter p(&canvas);
                p.drawImage(QRect(0, 0, kQRCodeImageSize, kQRCodeImageSize), overlay);
            }
            out = canvas.convertToFormat(QImage::Format_RGB888);
        }
    }
    return out;
}

int QRCodeSymbolWidth(const QString& text, int errorCorrectionIndex) {
    const SymbolPtr symbol = encodeCached(text, clampIndex(errorCorrectionIndex));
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
