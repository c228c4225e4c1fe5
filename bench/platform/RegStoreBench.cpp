// Reading a key file whose binary value the registry editor's format wraps over many
// continued lines, at 1 MB and 4 MB, against the same bytes written on one line (the anchor:
// the same parsing without continuations). Reading must take time in proportion to the
// value's length: the time per megabyte stays level from 1 MB to 4 MB, and the continued form
// costs about what the one-line form does.
//
// Then storing a value in a key of 200 values, as a program's settings are stored: under the
// lock, the key read, changed, written to a new file and synced, and the file read again to see
// that nobody replaced it before the rename; against the anchor of writing the same bytes
// atomically alone (the new file and its sync, the rename). The lock, the reads and the check
// together must cost no more than that write.
#include "platform/AtomicFile.h"
#include "platform/RegStore.h"

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

// The median of runs of a write, in milliseconds.
template <class Write>
double medianMs(Write write) {
    std::vector<double> ms;
    for (int run = 0; run < 41; ++run) {
        const auto start = std::chrono::steady_clock::now();
        if (!write(run)) {
            std::fprintf(stderr, "write failed\n");
            std::exit(1);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    return ms[ms.size() / 2];
}

void storingAValue() {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    RegKey key = RegKey::open(QStringLiteral("Bench\\100"));
    RegValueMap values;
    for (int i = 0; i < 200; ++i)
        values[QStringLiteral("value%1").arg(i)] = RegValue::fromString(QStringLiteral("text of value %1").arg(i));
    key.setValues(values);
    const QByteArray bytes = formatRegFile(key.keyPath(), key.values());
    const QString anchorFile = home.path() + QStringLiteral("/anchor.reg");
    const double stored =
        medianMs([&](int run) { return key.setDword(QStringLiteral("counter"), std::uint32_t(run)); });
    const double anchor = medianMs(
        [&](int) { return writeFileAtomically(anchorFile, bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner); });
    std::printf(
        "storing a value in a key of %d values: %.2f ms, the atomic write of its bytes alone (anchor) %.2f ms, "
        "ratio %.2f (goal <= 2)\n",
        int(values.size()), stored, anchor, stored / anchor);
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
    storingAValue();
    return 0;
}
