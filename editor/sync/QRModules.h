// The drawing of a QR symbol's modules, without Qt: the editor's renderer (RenderQRCodeBitmap)
// and the command-line QR mode (which must not load Qt) both draw through it, so the two
// give the same pixels; and the text both give for a code that cannot be encoded.
#pragma once

#include <qrencode.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace tamsel::editor::qr {

// Error-correction index 0..3 (Low, Medium, High, Highest), clamped.
constexpr int clampLevelIndex(int index) { return index < 0 ? 0 : (index > 3 ? 3 : index); }

inline QRecLevel levelOf(int index) {
    switch (clampLevelIndex(index)) {
    case 0: return QR_ECLEVEL_L;
    case 1: return QR_ECLEVEL_M;
    case 2: return QR_ECLEVEL_Q;
    default: return QR_ECLEVEL_H;
    }
}

// Fills size x size bytes (row by row; 0 black, 255 white) with the symbol and a white
// border of three modules on every side, enlarged without smoothing: every pixel takes the
// module under it.
inline void drawModules(const QRcode& code, int size, unsigned char* pixels) {
    const int w = code.width;
    const int n = w + 6;
    std::vector<int> srcOf(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) srcOf[size_t(i)] = i * n / size - 3;
    std::memset(pixels, 255, size_t(size) * size_t(size));
    for (int y = 0; y < size; ++y) {
        const int my = srcOf[size_t(y)];
        unsigned char* line = pixels + size_t(y) * size_t(size);
        if (y > 0 && my == srcOf[size_t(y) - 1]) {
            std::memcpy(line, line - size, size_t(size));  // same module row
            continue;
        }
        if (my < 0 || my >= w) continue;
        const unsigned char* modules = code.data + size_t(my) * size_t(w);
        for (int x = 0; x < size; ++x) {
            const int mx = srcOf[size_t(x)];
            if (mx >= 0 && mx < w && (modules[mx] & 1)) line[x] = 0;
        }
    }
}

// What the operator is told when a text is too long for any symbol (length: its UTF-8 bytes):
// "Error: the QR code text is too long to encode (N characters)"; with the path of a file that
// was to be written, followed by "; no file written:" and the path on a line of its own.
inline std::string tooLongToEncodeText(std::size_t length, const std::string& unwrittenPath = {}) {
    std::string text = "Error: the QR code text is too long to encode (" + std::to_string(length) + " characters)";
    if (!unwrittenPath.empty()) text += "; no file written:\n" + unwrittenPath;
    return text;
}

}  // namespace tamsel::editor::qr
