#include "common/Cipher.h"

#include "platform/Codepage.h"

#include <array>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint32_t kBad = 0x01000000u;

// Four tables give each character's six bits already at their place in the 24-bit group;
// characters outside the alphabet carry kBad, so one OR of four lookups checks a group.
struct DecodeTables {
    std::array<std::uint32_t, 256> t[4];
    std::array<std::int8_t, 256> value;
};

constexpr DecodeTables makeTables() {
    DecodeTables d{};
    for (int c = 0; c < 256; ++c) {
        d.value[c] = -1;
        for (int k = 0; k < 4; ++k) d.t[k][c] = kBad;
    }
    for (int i = 0; i < 64; ++i) {
        const unsigned char c = static_cast<unsigned char>(kAlphabet[i]);
        d.value[c] = static_cast<std::int8_t>(i);
        d.t[0][c] = std::uint32_t(i) << 18;
        d.t[1][c] = std::uint32_t(i) << 12;
        d.t[2][c] = std::uint32_t(i) << 6;
        d.t[3][c] = std::uint32_t(i);
    }
    return d;
}

constexpr DecodeTables kTables = makeTables();

}  // namespace

QString Base64Encode(const void* bytes, std::size_t length) {
    if (!bytes || !length) return QString();
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    QByteArray out;
    out.resize(static_cast<qsizetype>((length + 2) / 3 * 4));
    char* o = out.data();
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const std::uint32_t v = (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8) | in[i + 2];
        *o++ = kAlphabet[v >> 18];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    if (length - i == 1) {
        const std::uint32_t v = std::uint32_t(in[i]) << 16;
        *o++ = kAlphabet[v >> 18];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = '=';
        *o++ = '=';
    } else if (length - i == 2) {
        const std::uint32_t v = (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8);
        *o++ = kAlphabet[v >> 18];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = '=';
    }
    return QString::fromLatin1(out);
}

QString Base64Encode(const QByteArray& bytes) {
    return Base64Encode(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString Base64EncodeString(const QString& text) {
    return Base64Encode(tamsel::toWindows1252(text));
}

bool Base64Decode(const char* data, std::size_t length, void* buffer, std::size_t* size) {
    if (!data || !size) return false;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(data);
    unsigned char* out = static_cast<unsigned char*>(buffer);
    const std::size_t capacity = buffer ? *size : 0;
    bool fits = buffer != nullptr;
    std::size_t pos = 0;
    std::size_t total = 0;
    const auto& t0 = kTables.t[0];
    const auto& t1 = kTables.t[1];
    const auto& t2 = kTables.t[2];
    const auto& t3 = kTables.t[3];

    for (;;) {
        // Fast path: whole groups of four alphabet characters that fit the buffer.
        if (fits) {
            while (pos + 8 <= length && total + 6 <= capacity) {
                const std::uint32_t x = t0[in[pos]] | t1[in[pos + 1]] | t2[in[pos + 2]] | t3[in[pos + 3]];
                const std::uint32_t y = t0[in[pos + 4]] | t1[in[pos + 5]] | t2[in[pos + 6]] | t3[in[pos + 7]];
                if ((x | y) & 0xFF000000u) break;
                unsigned char* o = out + total;
                o[0] = static_cast<unsigned char>(x >> 16);
                o[1] = static_cast<unsigned char>(x >> 8);
                o[2] = static_cast<unsigned char>(x);
                o[3] = static_cast<unsigned char>(y >> 16);
                o[4] = static_cast<unsigned char>(y >> 8);
                o[5] = static_cast<unsigned char>(y);
                pos += 8;
                total += 6;
            }
        }
        // One group the general way: skip every character outside the alphabet.
        if (pos >= length || in[pos] == 0) break;
        std::uint32_t acc = 0;
        int k = 0;
        while (k < 4 && pos < length) {
            const int v = kTables.value[in[pos++]];
            if (v < 0) continue;
            acc = (acc << 6) | std::uint32_t(v);
            ++k;
        }
        const std::size_t n = static_cast<std::size_t>(6 * k / 8);
        if (n == 0) continue;
        acc <<= 6 * (4 - k);  // left-align the bits as in a full group
        if (fits && total + n <= capacity) {
            unsigned char* o = out + total;
            o[0] = static_cast<unsigned char>(acc >> 16);
            if (n > 1) o[1] = static_cast<unsigned char>(acc >> 8);
            if (n > 2) o[2] = static_cast<unsigned char>(acc);
        } else {
            fits = false;
        }
        total += n;
    }
    *size = total;
    return fits;
}

QByteArray Base64DecodeToBytes(const QByteArray& data) {
    QByteArray out;
    out.resize(data.size());
    std::size_t size = static_cast<std::size_t>(out.size());
    if (data.isEmpty()) return QByteArray();
    if (!Base64Decode(data.constData(), static_cast<std::size_t>(data.size()), out.data(), &size)) return QByteArray();
    out.truncate(static_cast<qsizetype>(size));
    return out;
}
