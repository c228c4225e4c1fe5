// The drawing of a QR symbol's modules, without Qt: the editor's renderer (RenderQRCodeBitmap)
// and the command-line QR mode (which must not load Qt) both draw through it, so the two
// give the same pixels.
#pragma once

#include <qrencode.h>

#include <cstring>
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

}  // namespace tamsel::editor::qr
