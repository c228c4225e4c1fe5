/*
 * Encodes a list of frames as one animated GIF held in memory. EncodeAnimatedGif writes the
 * header, a global colour table built from palette with index 0 kept for transparency, and a
 * looping block, then for each frame a graphic control block, an image descriptor and its LZW
 * data. Pixels with alpha under 128 map to index 0, and every other colour maps to its nearest
 * palette entry, with the result cached across all frames. lzw packs its codes through CodeWriter,
 * which splits the bytes into sub-blocks. Every frame takes the first frame's size and the same
 * delayCs.
 */
#include "editor/create/GifWriter.h"

#include <climits>
#include <unordered_map>

namespace tamsel::editor {

namespace {

// Low byte first: 300 is written as 0x2C then 0x01.
void put16(QByteArray& out, int v) {
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

// Variable-length LZW codes packed little-endian into 255-byte sub-blocks.
class CodeWriter {
public:
    explicit CodeWriter(QByteArray& out) : out_(out) {}
    // Each code goes in above the bits already held, and whole bytes leave from the bottom: a
    // 3-bit 4 and then a 3-bit 5 leave acc_ at 44 with 6 bits and no byte written yet.
    void write(int code, int bits) {
        acc_ |= quint32(code) << nbits_;
        nbits_ += bits;
        while (nbits_ >= 8) {
            byte(char(acc_ & 0xff));
            acc_ >>= 8;
            nbits_ -= 8;
        }
    }
    // Must be called once, after the last code: it pads the last partial byte with zero bits,
    // flushes the block and ends the data with a zero-length block.
    void finish() {
        if (nbits_ > 0) byte(char(acc_ & 0xff));
        flushBlock();
        out_.append(char(0));
    }

private:
    void byte(char b) {
        block_.append(b);
        // A sub-block holds at most 255 bytes because its length is stored in one byte.
        if (block_.size() == 255) flushBlock();
    }
    void flushBlock() {
        if (block_.isEmpty()) return;
        out_.append(char(block_.size()));
        out_.append(block_);
        block_.clear();
    }
    QByteArray& out_;
    QByteArray block_;
    quint32 acc_ = 0;
    int nbits_ = 0;
};

void lzw(QByteArray& out, const QVector<uchar>& pixels, int minCodeSize) {
    out.append(char(minCodeSize));
    CodeWriter w(out);
    const int clear = 1 << minCodeSize, end = clear + 1;
    // The key is the prefix code shifted left by 8, with the next pixel in the low byte; codes
    // stay under 4096, so the key fits.
    std::unordered_map<quint32, int> table;
    int next = end + 1, bits = minCodeSize + 1;
    w.write(clear, bits);
    // A prefix of -1 means no string has started yet; empty pixels give only the clear code and
    // the end code.
    int prefix = -1;
    for (uchar p : pixels) {
        if (prefix < 0) {
            prefix = p;
            continue;
        }
        const quint32 key = (quint32(prefix) << 8) | p;
        const auto it = table.find(key);
        if (it != table.end()) {
            prefix = it->second;
            continue;
        }
        w.write(prefix, bits);
        if (next == 4095) {
            // The table is full: start a new one.
            w.write(clear, bits);
            table.clear();
            next = end + 1;
            bits = minCodeSize + 1;
        } else {
            table.emplace(key, next);
            if (next >= (1 << bits)) ++bits;
            ++next;
        }
        prefix = p;
    }
    if (prefix >= 0) w.write(prefix, bits);
    // A clear code before the end code keeps every decoder's code size in step.
    w.write(clear, bits);
    w.write(end, minCodeSize + 1);
    w.finish();
}

int nearest(QRgb c, const QVector<QRgb>& palette) {
    // Indices are offset by one because 0 is transparent. With an empty palette, every opaque
    // pixel gets index 1, which the colour table fills with black.
    int best = 1, bestDistance = INT_MAX;
    for (int i = 0; i < palette.size(); ++i) {
        const int dr = qRed(c) - qRed(palette[i]), dg = qGreen(c) - qGreen(palette[i]),
                  db = qBlue(c) - qBlue(palette[i]);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i + 1;
        }
    }
    return best;
}

}  // namespace

QByteArray EncodeAnimatedGif(const QList<QImage>& frames, const QVector<QRgb>& palette, int delayCs) {
    if (frames.isEmpty()) return {};
    const int width = frames.first().width(), height = frames.first().height();
    // The transparent slot counts as a colour: a 20-colour palette gives 21, so depth is 5 and the
    // table has 32 entries, with entries 21 to 31 black.
    const int colours = int(palette.size()) + 1;
    int depth = 1;
    while ((1 << depth) < colours) ++depth;
    QByteArray out("GIF89a");
    put16(out, width);
    put16(out, height);
    out.append(char(0x80 | ((depth - 1) << 4) | (depth - 1)));
    out.append(char(0));
    out.append(char(0));
    for (int i = 0; i < (1 << depth); ++i) {
        const QRgb c = i > 0 && i <= palette.size() ? palette[i - 1] : qRgb(0, 0, 0);
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // Loop for ever.
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);

    // Each distinct colour is matched once for the whole animation, not once per frame.
    std::unordered_map<QRgb, int> cache;
    for (const QImage& frame : frames) {
        const QImage argb = frame.convertToFormat(QImage::Format_ARGB32);
        QVector<uchar> pixels(qsizetype(width) * height);
        for (int y = 0; y < height; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                const QRgb c = line[x];
                int index = 0;
                if (qAlpha(c) >= 128) {
                    const auto it = cache.find(c);
                    index = it != cache.end() ? it->second : cache.emplace(c, nearest(c, palette)).first->second;
                }
                pixels[qsizetype(y) * width + x] = uchar(index);
            }
        }
        // Graphic control: restore to background, transparent index 0, delay.
        out.append("\x21\xf9\x04", 3);
        out.append(char(0x09));
        put16(out, delayCs);
        out.append(char(0));
        out.append(char(0));
        out.append(char(0x2c));
        put16(out, 0);
        put16(out, 0);
        put16(out, width);
        put16(out, height);
        out.append(char(0));
        // The GIF format needs a minimum code size of at least 2, even for a 1-bit table.
        lzw(out, pixels, std::max(2, depth));
    }
    out.append(char(0x3b));
    return out;
}

}  // namespace tamsel::editor
