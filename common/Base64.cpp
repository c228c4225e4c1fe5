/*
 * Encodes bytes to standard Base64 text and decodes it back through the incremental Base64Decoder,
 * whose feed and finish are defined here. feed takes whole four-character groups by the fastest
 * path it can: 32 characters per step with AVX2 when the processor has it, then eight and four
 * through the word tables. At anything outside the alphabet it drops to one character at a time,
 * carrying a part group in acc_ and count_ across calls. finish turns what is left into its last
 * one or two bytes. Base64Decode drives one decoder over the text in slices, and the encoders and
 * Base64DecodeToBytes wrap the two directions for Qt types.
 */
#include "common/Cipher.h"

#include "common/Base64Decoder.h"

#include "platform/Codepage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Indexed by six-bit value: the encoders read it directly, and the table constructor inverts it.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The word tables are copied to the output with a memcpy of a uint32_t, so byte 0 of the output
// must be the word's lowest eight bits.
static_assert(std::endian::native == std::endian::little, "the Base64 tables assume little-endian words");

// Built at compile time. v maps a byte to its six-bit value or -1. The word tables are ORed so
// that four entries make one 24-bit group. For TWFu, d0['T'] is 0x4C, d1['W'] adds 0x6001, d2['F']
// adds 0x400100 and d3['u'] adds 0x2E0000, giving 0x6E614D, whose bytes in memory are M, a, n.
struct Base64Table {
    std::array<signed char, 256> v{};
    // Four characters at a time: each table places a character's six bits where they land in
    // the three output bytes (little-endian word); anything outside the alphabet sets bit 24+.
    std::array<std::uint32_t, 256> d0{}, d1{}, d2{}, d3{};
    constexpr Base64Table() {
        for (int c = 0; c < 256; ++c) {
            v[std::size_t(c)] = -1;
            // ORed into a group, this value lifts the word to at least 0x01000000, which feed
            // tests for; its lower bits do not matter because such a group is never stored.
            d0[std::size_t(c)] = d1[std::size_t(c)] = d2[std::size_t(c)] = d3[std::size_t(c)] = 0x01FFFFFFu;
        }
        for (std::uint32_t i = 0; i < 64; ++i) {
            const auto c = static_cast<unsigned char>(kAlphabet[i]);
            v[c] = static_cast<signed char>(i);
            d0[c] = i << 2;
            d1[c] = (i >> 4) | ((i & 0x0F) << 12);
            d2[c] = ((i >> 2) << 8) | ((i & 0x03) << 22);
            d3[c] = i << 16;
        }
    }
};
constexpr Base64Table kTable;

#if defined(__x86_64__)
// 32 characters at a time with AVX2 (lookup by nibbles, as the published vector decoders do):
// returns how many characters were consumed (a multiple of 32), writing three bytes for every
// four. Stops at the first block holding anything outside the alphabet.
__attribute__((target("avx2"))) std::size_t decodeAvx2(const unsigned char* in, std::size_t n, unsigned char* out) {
    const __m256i shiftLut = _mm256_setr_epi8(0, 0, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 19, 4, -65,
                                              -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i maskLut = _mm256_setr_epi8(
        char(0xA8), char(0xF8), char(0xF8), char(0xF8), char(0xF8), char(0xF8), char(0xF8), char(0xF8), char(0xF8),
        char(0xF8), char(0xF0), char(0x54), char(0x50), char(0x50), char(0x50), char(0x54), char(0xA8), char(0xF8),
        char(0xF8), char(0xF8), char(0xF8), char(0xF8), char(0xF8), char(0xF8), char(0xF8), char(0xF8), char(0xF0),
        char(0x54), char(0x50), char(0x50), char(0x50), char(0x54));
    const __m256i bitposLut =
        _mm256_setr_epi8(0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, char(0x80), 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0x04,
                         0x08, 0x10, 0x20, 0x40, char(0x80), 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i slash = _mm256_set1_epi8(0x2F);
    const __m256i sixteen = _mm256_set1_epi8(16);
    const __m256i pack1 = _mm256_set1_epi32(0x01400140);
    const __m256i pack2 = _mm256_set1_epi32(0x00011000);
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4, 10,
                                           9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    const __m256i store = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0);
    std::size_t done = 0;
    while (done + 32 <= n) {
        const __m256i str = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done));
        const __m256i hi = _mm256_and_si256(_mm256_srli_epi32(str, 4), nibble);
        const __m256i lo = _mm256_and_si256(str, nibble);
        const __m256i allowed = _mm256_shuffle_epi8(maskLut, lo);
        const __m256i bit = _mm256_shuffle_epi8(bitposLut, hi);
        const __m256i bad = _mm256_cmpeq_epi8(_mm256_and_si256(allowed, bit), _mm256_setzero_si256());
        // A single rejected byte leaves the whole 32-character block to the slower paths in feed,
        // which resume at the start of that block.
        if (_mm256_movemask_epi8(bad) != 0) break;
        const __m256i shift =
            _mm256_blendv_epi8(_mm256_shuffle_epi8(shiftLut, hi), sixteen, _mm256_cmpeq_epi8(str, slash));
        const __m256i values = _mm256_add_epi8(str, shift);
        const __m256i merged = _mm256_madd_epi16(_mm256_maddubs_epi16(values, pack1), pack2);
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(merged, order), lanes);
        // Only the first six 32-bit lanes (24 bytes) are stored, so unlike the table loops this
        // path writes nothing past its own output.
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out), store, packed);
        out += 24;
        done += 32;
    }
    return done;
}

// Asked once when the program's statics are set up, not on every feed.
const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

namespace tamsel {

// Returns the bytes written to outChars. A part group left at the end of the piece stays in acc_
// and count_ for the next call or for finish.
std::size_t Base64Decoder::feed(const char* text, std::size_t n, char* outChars, Odd odd, void* context) {
    if (stopped_) return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    auto* const begin = reinterpret_cast<unsigned char*>(outChars);
    unsigned char* o = begin;
    const signed char* T = kTable.v.data();
    std::size_t i = 0;
    while (i < n) {
        // The fast paths run only on a group boundary, because they turn four characters into
        // three bytes with no bits carried in.
        if (count_ == 0) {
            // Whole groups of alphabet characters the fast ways; they end where a group starts.
            const std::size_t from = i;
#if defined(__x86_64__)
            if (kHaveAvx2 && i + 32 <= n) {
                const std::size_t k = decodeAvx2(s + i, n - i, o);
                i += k;
                o += k / 4 * 3;
            }
#endif
            // Writes one byte past the three of each group (room for it is asked of callers).
            const std::uint32_t* d0 = kTable.d0.data();
            const std::uint32_t* d1 = kTable.d1.data();
            const std::uint32_t* d2 = kTable.d2.data();
            const std::uint32_t* d3 = kTable.d3.data();
            while (i + 8 <= n) {
                const std::uint32_t x = d0[s[i]] | d1[s[i + 1]] | d2[s[i + 2]] | d3[s[i + 3]];
                const std::uint32_t y = d0[s[i + 4]] | d1[s[i + 5]] | d2[s[i + 6]] | d3[s[i + 7]];
                // One odd character among the eight stops the pair before anything is stored; the
                // four-character loop or the single-character path then takes over at the same i.
                if ((x | y) >= 0x01000000u) break;
                std::memcpy(o, &x, 4);
                // The copy of y starts on the spare fourth byte of x, so the pair writes seven
                // bytes and advances six.
                std::memcpy(o + 3, &y, 4);
                o += 6;
                i += 8;
            }
            while (i + 4 <= n) {
                const std::uint32_t x = d0[s[i]] | d1[s[i + 1]] | d2[s[i + 2]] | d3[s[i + 3]];
                if (x >= 0x01000000u) break;
                std::memcpy(o, &x, 4);
                o += 3;
                i += 4;
            }
            // The position is marked as a group start only when the fast paths consumed something;
            // otherwise the flag keeps what the single-character path left.
            if (i != from) groupStart_ = true;
            if (i >= n) break;
        }
        const unsigned char ch = s[i];
        const int v = T[ch];
        if (v < 0) {
            // A NUL ends the text only at a group start. Any skipped character clears groupStart_,
            // so a NUL right after, say, '=' is skipped like the other odd characters.
            if (ch == 0 && groupStart_) {
                stopped_ = true;
                break;
            }
            if (odd) odd(context, ch, i);
            groupStart_ = false;
            ++i;
            continue;
        }
        ++i;
        groupStart_ = false;
        // Six bits per character: after four characters acc_ holds 24 bits, which are split below
        // into three bytes, highest first.
        acc_ = acc_ << 6 | std::uint32_t(v);
        if (++count_ == 4) {
            o[0] = static_cast<unsigned char>(acc_ >> 16);
            o[1] = static_cast<unsigned char>(acc_ >> 8);
            o[2] = static_cast<unsigned char>(acc_);
            o += 3;
            acc_ = 0;
            count_ = 0;
            groupStart_ = true;
        }
    }
    return std::size_t(o - begin);
}

// Two characters hold 12 bits, whose top eight make one byte; three hold 18 bits, whose top
// sixteen make two. A lone character (count_ 1) gives nothing. The group state is reset for a new
// text, but stopped_ is left as it is.
std::size_t Base64Decoder::finish(char* outChars) {
    auto* o = reinterpret_cast<unsigned char*>(outChars);
    std::size_t n = 0;
    if (count_ == 2) {
        o[0] = static_cast<unsigned char>(acc_ >> 4);
        n = 1;
    } else if (count_ == 3) {
        o[0] = static_cast<unsigned char>(acc_ >> 10);
        o[1] = static_cast<unsigned char>(acc_ >> 2);
        n = 2;
    }
    acc_ = 0;
    count_ = 0;
    groupStart_ = true;
    return n;
}

// Three bytes become four characters. A tail of one or two bytes is padded with '='. For example,
// Ma gives v = 0x4D6100, whose six-bit fields 19, 22 and 4 give TWE=.
char* Base64EncodeTo(const void* bytes, std::size_t length, char* out) {
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    char* o = out;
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
    return o;
}

QString Base64Encode(const void* bytes, std::size_t length) {
    if (!bytes || !length) return QString();
    QByteArray out;
    // Room for every group padded to four characters: 5 bytes need (5 + 2) / 3 * 4 = 8.
    out.resize(static_cast<qsizetype>((length + 2) / 3 * 4));
    Base64EncodeTo(bytes, length, out.data());
    return QString::fromLatin1(out);
}

QString Base64Encode(const QByteArray& bytes) {
    return Base64Encode(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString Base64EncodeString(const QString& text) { return Base64Encode(tamsel::toWindows1252(text)); }

// *size comes in as the buffer's capacity and goes out as the full decoded length, even when that
// did not fit. With a null buffer (capacity 0), the result is false but the needed size is still
// reported.
bool Base64Decode(const char* data, std::size_t length, void* buffer, std::size_t* size) {
    if (!data || !size) return false;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    const std::size_t capacity = buffer ? *size : 0;
    bool fits = buffer != nullptr;
    std::size_t total = 0;
    tamsel::Base64Decoder decoder;
    // In slices: straight into the buffer while a whole slice's bytes fit it; near its end
    // through a small buffer, keeping the groups that fit (every group but the last gives
    // three bytes, and once one does not fit nothing more is written).
    constexpr std::size_t kSlice = 16 * 1024;
    // One slice's decoded bytes, plus the decoder's extra byte, with a little room to spare.
    char spare[kSlice / 4 * 3 + 8];
    for (std::size_t pos = 0; pos < length && !decoder.stopped(); pos += kSlice) {
        const std::size_t n = std::min(kSlice, length - pos);
        // The direct path also needs the decoder's spare byte: a full slice of 16384 characters
        // needs 12292 bytes of room.
        if (fits && capacity - total >= n / 4 * 3 + 4) {
            total += decoder.feed(data + pos, n, reinterpret_cast<char*>(out) + total);
            continue;
        }
        const std::size_t got = decoder.feed(data + pos, n, spare);
        if (fits) {
            // Rounded down to whole groups. With 10 bytes of room and 12 decoded, 9 are copied,
            // fits turns false, and total still grows by 12.
            const std::size_t room = (capacity - total) / 3 * 3;
            std::memcpy(out + total, spare, std::min(got, room));
            if (got > room) fits = false;
        }
        total += got;
    }
    char tail[4];
    const std::size_t last = decoder.finish(tail);
    // The last one or two bytes are written only if everything before them fitted.
    if (fits && total + last <= capacity)
        std::memcpy(out + total, tail, last);
    else if (last > 0)
        fits = false;
    total += last;
    *size = total;
    return fits;
}

QByteArray Base64DecodeToBytes(const QByteArray& data) {
    QByteArray out;
    // Sized to the text, which is more than enough because four characters give at most three
    // bytes; it is cut to the real length below.
    out.resize(data.size());
    std::size_t size = static_cast<std::size_t>(out.size());
    if (data.isEmpty()) return QByteArray();
    // A failed decode and an empty input both give an empty array, so the caller cannot tell them
    // apart.
    if (!Base64Decode(data.constData(), static_cast<std::size_t>(data.size()), out.data(), &size)) return QByteArray();
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

}  // namespace tamsel
