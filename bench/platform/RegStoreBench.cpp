// Reading a key file whose binary value the registry editor's format wraps over many
// continued lines, at 1 MB and 4 MB, against the same bytes written on one line (the anchor:
// the same parsing without continuations). Reading must take time in proportion to the
// value's length: the time per megabyte stays level from 1 MB to 4 MB, and the continued form
// costs about what the one-line form does.
#include "platform/RegStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace tamsel;

namespace {

QByteArray hexValue(int bytes, bool wrapped) {
    QByteArray out =
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\TamselSystems\\B]\n"
        "\"Blob\"=hex:";
    int column = 11;
    for (int i = 0; i < bytes; ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02x", unsigned((i * 131) >> 3) & 0xff);
        out += buf;
        if (i + 1 < bytes) {
            out += ',';
            column += 3;
            if (wrapped && column > 76) {
                out += "\\\n  ";
                column = 2;
            }
        }
    }
    return out + "\n";
}

// The best of a few runs, in seconds.
double secondsToParse(const QByteArray& text, int expectedBytes) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        RegValueMap m;
        const auto start = std::chrono::steady_clock::now();
        parseRegFile(text, m);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (m["Blob"].bytes.size() != expectedBytes) {
            std::fprintf(stderr, "value read wrong\n");
            std::exit(1);
        }
        best = std::min(best, s);
    }
    return best;
}

}  // namespace

int main() {
    double perMb[2] = {0, 0};
    const int sizes[2] = {1, 4};
    for (int k = 0; k < 2; ++k) {
        const int bytes = sizes[k] << 20;
        const double continued = secondsToParse(hexValue(bytes, true), bytes);
        const double oneLine = secondsToParse(hexValue(bytes, false), bytes);
        perMb[k] = continued / sizes[k];
        std::printf("%d MB value: continued lines %.3f s, one line (anchor) %.3f s, ratio %.2f (goal <= 1.5)\n",
                    sizes[k], continued, oneLine, continued / oneLine);
    }
    std::printf("time per MB at 4 MB / at 1 MB: %.2f (goal <= 1.5: linear)\n", perMb[1] / perMb[0]);
    return 0;
}
