/*
 * Implements the command-line QR mode's helpers without Qt. nextCodePoint decodes UTF-8 for the
 * Windows-1252 conversion and for JSON quoting; SHA-1 and the ChaCha20 cipher are written by hand.
 * renderQrImage encodes the Windows-1252 bytes with libqrencode into a 500 x 500 mono QrImage, and
 * blends in a logo read by readPngRgba to make it RGB. writePngAtomically packs the image as PNG
 * with zlib. It then writes the PNG straight into a pipe or device, or replaces the target file
 * through the atomic-write helper.
 */
#include "editor/qrcli/QrCliSupport.h"

#include "common/CipherParams.h"
#include "editor/sync/QRModules.h"
#include "platform/AtomicWrite.h"
#include "platform/Windows1252.h"

#include <png.h>
#include <qrencode.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tamsel::editor::qrcli {

namespace {

// ChaCha20 (RFC 8439) and SHA-1 (FIPS 180-4) are written out here rather than taken from
// libcrypto: loading and initialising that library would cost this mode more time than all
// of its own work. The tests compare both with the shared OpenSSL-based helpers.
inline std::uint32_t rotl(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

// Reads four bytes little-endian: bytes 01 02 03 04 give 0x04030201.
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Each of the ten passes runs a column round and then a diagonal round, 20 rounds in all. The
// input words are added back and each word is written little-endian. in is left untouched, so the
// caller can bump the counter and call again.
void chacha20Block(const std::uint32_t in[16], unsigned char out[64]) {
    std::uint32_t x[16];
    std::memcpy(x, in, sizeof x);
    auto qr = [&x](int a, int b, int c, int d) {
        x[a] += x[b], x[d] = rotl(x[d] ^ x[a], 16);
        x[c] += x[d], x[b] = rotl(x[b] ^ x[c], 12);
        x[a] += x[b], x[d] = rotl(x[d] ^ x[a], 8);
        x[c] += x[d], x[b] = rotl(x[b] ^ x[c], 7);
    };
    for (int i = 0; i < 10; ++i) {
        qr(0, 4, 8, 12), qr(1, 5, 9, 13), qr(2, 6, 10, 14), qr(3, 7, 11, 15);
        qr(0, 5, 10, 15), qr(1, 6, 11, 12), qr(2, 7, 8, 13), qr(3, 4, 9, 14);
    }
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t v = x[i] + in[i];
        out[4 * i] = static_cast<unsigned char>(v);
        out[4 * i + 1] = static_cast<unsigned char>(v >> 8);
        out[4 * i + 2] = static_cast<unsigned char>(v >> 16);
        out[4 * i + 3] = static_cast<unsigned char>(v >> 24);
    }
}

// XORs data with the key stream of (key, nonce) from block counter 0.
void chacha20Xor(const std::string& key, const std::string& nonce, std::string& data) {
    // Words 0-3 are the fixed constants, 4-11 the key, 12 the block counter and 13-15 the nonce.
    // le32 reads them straight from the strings, so the key must hold at least 32 bytes and the
    // nonce at least 12.
    std::uint32_t state[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const auto* n = reinterpret_cast<const unsigned char*>(nonce.data());
    for (int i = 0; i < 8; ++i) state[4 + i] = le32(k + 4 * i);
    state[12] = 0;
    for (int i = 0; i < 3; ++i) state[13 + i] = le32(n + 4 * i);
    unsigned char block[64];
    // Each 64-byte stretch gets a fresh key-stream block. A last partial stretch uses only the
    // bytes it needs. Applying the same key and nonce again restores the data.
    for (size_t off = 0; off < data.size(); off += 64) {
        chacha20Block(state, block);
        ++state[12];
        for (size_t i = 0; i < 64 && off + i < data.size(); ++i)
            data[off + i] = static_cast<char>(data[off + i] ^ block[i]);
    }
}

void sha1(const std::string& message, unsigned char digest[20]) {
    std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::string m = message;
    const std::uint64_t bits = std::uint64_t(message.size()) * 8;
    // Padding is 0x80, then zeros up to 56 mod 64, then the 64-bit big-endian bit length. A 3-byte
    // message becomes 3 + 1 + 52 + 8 = 64 bytes, one block.
    m += static_cast<char>(0x80);
    while (m.size() % 64 != 56) m += '\0';
    for (int i = 7; i >= 0; --i) m += static_cast<char>(bits >> (8 * i));
    for (size_t off = 0; off < m.size(); off += 64) {
        std::uint32_t w[80];
        const auto* p = reinterpret_cast<const unsigned char*>(m.data() + off);
        // Message words are read big-endian, unlike ChaCha20's.
        for (int i = 0; i < 16; ++i)
            w[i] = (std::uint32_t(p[4 * i]) << 24) | (std::uint32_t(p[4 * i + 1]) << 16) |
                   (std::uint32_t(p[4 * i + 2]) << 8) | p[4 * i + 3];
        for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            std::uint32_t f, k;
            // The 80 steps fall into four stages of 20, each with its own mixing function and
            // constant.
            if (i < 20)
                f = (b & c) | (~b & d), k = 0x5A827999;
            else if (i < 40)
                f = b ^ c ^ d, k = 0x6ED9EBA1;
            else if (i < 60)
                f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
            else
                f = b ^ c ^ d, k = 0xCA62C1D6;
            const std::uint32_t t = rotl(a, 5) + f + e + k + w[i];
            e = d, d = c, c = rotl(b, 30), b = a, a = t;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
    }
    // The five state words are written big-endian to form the 20-byte digest.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<unsigned char>(h[i] >> (24 - 8 * j));
}

// High nibble first: byte 0xAB gives "AB" or "ab". The result is always twice as long as the
// input.
std::string toHex(const unsigned char* bytes, size_t n, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out(2 * n, '0');
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    return out;
}

// Next code point of UTF-8 text; invalid sequences give U+FFFD and advance one byte.
char32_t nextCodePoint(const std::string& s, size_t& i) {
    // The caller must keep i below s.size().
    const unsigned char c = static_cast<unsigned char>(s[i]);
    auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
    if (c < 0x80) {
        ++i;
        return c;
    }
    int len = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0)
        len = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        len = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        len = 4, cp = c & 0x07;
    // A continuation byte or a lead byte of 0xF8 and above leaves len at 0 and counts as invalid.
    bool ok = len > 0;
    for (int k = 1; ok && k < len; ++k) ok = cont(size_t(k));
    if (ok) {
        // Example: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
        const char32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        // Overlong forms (C0 80 would give 0), values beyond U+10FFFF and surrogates are refused.
        ok = cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (!ok) {
        // Only one byte is consumed, so the bytes after a bad lead byte are each read again on
        // their own.
        ++i;
        return 0xFFFD;
    }
    i += size_t(len);
    return cp;
}

// The length counts the data only; the CRC covers the type and the data.
void appendChunk(std::string& png, const char* type, const std::string& data) {
    const uint32_t len = static_cast<uint32_t>(data.size());
    const unsigned char lenBytes[4] = {static_cast<unsigned char>(len >> 24), static_cast<unsigned char>(len >> 16),
                                       static_cast<unsigned char>(len >> 8), static_cast<unsigned char>(len)};
    png.append(reinterpret_cast<const char*>(lenBytes), 4);
    std::string body(type, 4);
    body += data;
    png += body;
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    const unsigned char crcBytes[4] = {static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
                                       static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
    png.append(reinterpret_cast<const char*>(crcBytes), 4);
}

void putBE32(std::string& s, uint32_t v) {
    s += char(v >> 24);
    s += char(v >> 16);
    s += char(v >> 8);
    s += char(v);
}

// A black-and-white code is written as a 1-bit greyscale PNG, a code with a logo as 8-bit
// RGB. Rows use filter 0; the data is deflated in one piece.
bool encodePng(const QrImage& image, std::string& png) {
    // A mono row packs 8 pixels per byte, so 500 pixels take 63 bytes (4 padding bits). An RGB row
    // takes 1500 bytes, and every row gets one extra filter byte in front.
    const int n = image.size;
    const int channels = image.rgb ? 3 : 1;
    const size_t rowBytes = image.rgb ? size_t(n) * 3 : (size_t(n) + 7) / 8;
    std::string raw;
    raw.resize((rowBytes + 1) * size_t(n));
    // Most rows of an enlarged code repeat the row above; they are written with the "Up"
    // filter as zero bytes, which deflate packs at once.
    std::vector<unsigned char> row(rowBytes);
    for (int y = 0; y < n; ++y) {
        unsigned char* out = reinterpret_cast<unsigned char*>(&raw[(rowBytes + 1) * size_t(y)]);
        const unsigned char* src = &image.pixels[size_t(y) * size_t(n) * size_t(channels)];
        const size_t srcBytes = size_t(n) * size_t(channels);
        // The unpacked source rows are compared. The Up filter adds the byte above, so zero bytes
        // reproduce that row.
        if (y > 0 && std::memcmp(src, src - srcBytes, srcBytes) == 0) {
            out[0] = 2;  // same pixels as the row above: filter "Up", all zero bytes
            std::memset(out + 1, 0, rowBytes);
            continue;
        }
        if (image.rgb) {
            std::memcpy(row.data(), src, rowBytes);
        } else {
            std::fill(row.begin(), row.end(), 0);
            // Bits go most significant first (x 0 -> 0x80). A non-zero (white) pixel sets its bit,
            // and a clear bit stays black.
            for (int x = 0; x < n; ++x)
                if (src[x]) row[size_t(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
        out[0] = 0;
        std::memcpy(out + 1, row.data(), rowBytes);
    }
    // compressBound gives the worst-case size. compress2 writes the zlib stream IDAT expects and
    // sets packedSize to the real length.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), Z_BEST_SPEED) != Z_OK)
        return false;
    packed.resize(packedSize);

    // The fixed 8-byte PNG signature.
    png.assign("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    putBE32(ihdr, uint32_t(n));
    putBE32(ihdr, uint32_t(n));
    ihdr += char(image.rgb ? 8 : 1);  // bit depth
    ihdr += char(image.rgb ? 2 : 0);  // colour type: RGB or greyscale
    ihdr += '\0';                     // deflate
    ihdr += '\0';                     // adaptive filtering
    ihdr += '\0';                     // no interlace
    appendChunk(png, "IHDR", ihdr);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", std::string());
    return true;
}

// Short writes continue from where they stopped. EINTR retries, and any other error ends with
// false.
bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

}  // namespace

std::uint32_t QrImage::pixel(int x, int y) const {
    // An empty image or a point outside it reads as black.
    if (empty() || x < 0 || y < 0 || x >= size || y >= size) return 0;
    if (!rgb) {
        const unsigned v = pixels[size_t(y) * size_t(size) + size_t(x)];
        // A mono byte is repeated in all three channels: 255 gives 0xFFFFFF.
        return (v << 16) | (v << 8) | v;
    }
    const unsigned char* p = &pixels[(size_t(y) * size_t(size) + size_t(x)) * 3];
    return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

std::string utf8ToWindows1252(const std::string& utf8) {
    std::string out;
    // Each code point yields one byte, so the output is never longer than the input.
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) out += cp1252::byteOf(nextCodePoint(utf8, i));
    return out;
}

std::string encryptStringHex(const std::string& utf8) {
    // Empty text returns empty without reading the key.
    if (utf8.empty()) return {};
    // Key and nonce are read from the environment once, on the first call; later changes to it
    // have no effect. The same text always encrypts to the same hex, twice as many digits as UTF-8
    // bytes.
    static const std::string key = cipher::paramFromEnv("TAMSEL_CIPHER_KEY", cipher::kDefaultKeyHex, cipher::kKeyBytes);
    static const std::string nonce =
        cipher::paramFromEnv("TAMSEL_CIPHER_NONCE", cipher::kDefaultNonceHex, cipher::kNonceBytes);
    std::string data = utf8;
    chacha20Xor(key, nonce, data);
    return toHex(reinterpret_cast<const unsigned char*>(data.data()), data.size(), true);
}

std::string sha1Hex(const std::string& utf8) {
    unsigned char digest[20];
    // The Windows-1252 bytes are hashed, not the UTF-8 ones, so a two-byte UTF-8 character with a
    // Windows-1252 form counts as one byte.
    sha1(utf8ToWindows1252(utf8), digest);
    return toHex(digest, sizeof digest, false);
}

std::string jsonString(const std::string& utf8) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    size_t i = 0;
    while (i < utf8.size()) {
        const size_t start = i;
        const char32_t cp = nextCodePoint(utf8, i);
        switch (cp) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (cp < 0x20) {
                out += "\\u00";
                out += hex[cp >> 4];
                out += hex[cp & 15];
            } else if (cp == 0xFFFD && !(i - start == 3 && utf8.compare(start, 3, "\xEF\xBF\xBD") == 0)) {
                out += "\xEF\xBF\xBD";  // an invalid byte stands as the replacement character
            } else {
                out.append(utf8, start, i - start);
            }
        }
    }
    out += '"';
    return out;
}

QrImage renderQrImage(const std::string& utf8Text, int errorCorrectionIndex, const std::string& logoPath,
                      std::string* logoError) {
    QrImage image;
    // The text is encoded as Windows-1252 bytes in 8-bit mode. Empty text, or text whose bytes are
    // all dropped, gives an empty image.
    const std::string bytes = utf8ToWindows1252(utf8Text);
    if (bytes.empty()) return image;
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(bytes.c_str(), 0, qr::levelOf(errorCorrectionIndex), QR_MODE_8, 1), QRcode_free);
    if (!code) return image;

    image.size = kQrImageSize;
    image.pixels.resize(size_t(kQrImageSize) * kQrImageSize);
    qr::drawModules(*code, kQrImageSize, image.pixels.data());

    if (!logoPath.empty()) {
        int lw = 0, lh = 0;
        std::vector<unsigned char> rgba;
        std::string why;
        // A logo that cannot be read leaves the mono code as the result, with *logoError set.
        if (!readPngRgba(logoPath, lw, lh, rgba, &why)) {
            if (logoError) *logoError = why;
            return image;
        }
        // The whole logo stretched over the whole code, alpha blended.
        std::vector<unsigned char> rgb(size_t(kQrImageSize) * kQrImageSize * 3);
        for (size_t i = 0; i < image.pixels.size(); ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = image.pixels[i];
        for (int y = 0; y < kQrImageSize; ++y) {
            // Each output pixel samples the logo at its centre: for a logo 100 high, y 0 reads row
            // 0 and y 499 reads row 999 * 100 / 1000 = 99, so indexes stay within the logo.
            const int sy = int((int64_t(y) * 2 + 1) * lh / (2 * kQrImageSize));
            for (int x = 0; x < kQrImageSize; ++x) {
                const int sx = int((int64_t(x) * 2 + 1) * lw / (2 * kQrImageSize));
                const unsigned char* s = &rgba[(size_t(sy) * size_t(lw) + size_t(sx)) * 4];
                unsigned char* d = &rgb[(size_t(y) * kQrImageSize + size_t(x)) * 3];
                const unsigned a = s[3];
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<unsigned char>((s[c] * a + d[c] * (255 - a) + 127) / 255);
            }
        }
        image.pixels = std::move(rgb);
        image.rgb = true;
    }
    return image;
}

bool readPngRgba(const std::string& path, int& width, int& height, std::vector<unsigned char>& rgba,
                 std::string* error) {
    png_image img;
    // libpng's simplified API wants a zeroed image with its version set.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        if (error) *error = img.message;
        png_image_free(&img);
        return false;
    }
    // The format is set after the header is read, so finish_read converts any PNG to 4 bytes a
    // pixel.
    img.format = PNG_FORMAT_RGBA;
    // The 16384 limit on each side bounds the buffer before it is allocated.
    if (img.width == 0 || img.height == 0 || img.width > 16384 || img.height > 16384) {
        if (error) *error = "unsupported image size";
        png_image_free(&img);
        return false;
    }
    rgba.assign(PNG_IMAGE_SIZE(img), 0);
    if (!png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr)) {
        if (error) *error = img.message;
        png_image_free(&img);
        return false;
    }
    // width and height are set only on success.
    width = int(img.width);
    height = int(img.height);
    return true;
}

namespace {

bool writeFileReplacing(const std::string& png, const std::string& path, std::string* error) {
    // A picture gets the usual permissions. No fsync: the rename never exposes a half-written
    // picture to a reader or after a crash of this process, and a QR picture is made again in
    // a moment; waiting for the disk would cost scripts more than the whole rest of this mode
    // on a busy machine. An existing read-only picture is replaced, as it always was.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    tamsel::AtomicWriteOptions options;
    options.mode = int(0666 & ~mask);
    options.sync = false;
    options.refuseReadOnly = false;
    return tamsel::writeFileAtomicallyRaw(path, png.data(), png.size(), options, error);
}

}  // namespace

bool writePngAtomically(const QrImage& image, const std::string& path, std::string* error) {
    std::string png;
    if (image.empty() || !encodePng(image, png)) {
        if (error) *error = "the image could not be encoded";
        return false;
    }
    // A link is written through: the file it points to is replaced, the link stays. A pipe or
    // a device (/dev/stdout in a script) is written straight into; renaming a file over it
    // would replace the pipe or device itself.
    std::string resolved = path;
    struct stat st {};
    // lstat looks at the link itself. realpath resolves the whole chain when its end exists.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            resolved = real;
            std::free(real);
        } else {
            // A link to a file that does not exist yet: the file is made where it points.
            std::string target(size_t(PATH_MAX), '\0');
            // readlink does not add a terminator, so the string is cut to n. A relative target is
            // taken from the link's folder: link "out/qr.png" to "img/x.png" gives
            // "out/img/x.png". When readlink fails, the link's own path is kept.
            const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
            if (n > 0) {
                target.resize(size_t(n));
                const size_t slash = path.find_last_of('/');
                resolved = target[0] == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
            }
        }
    }
    // stat follows links. A FIFO or character device is opened without O_CREAT or O_TRUNC and
    // written as it is.
    if (::stat(resolved.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
        const int fd = ::open(resolved.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        bool ok = fd >= 0 && writeAll(fd, png);
        // errno is saved before close can change it. A failed close is reported only when the
        // write itself went well.
        int saved = errno;
        if (fd >= 0 && ::close(fd) != 0 && ok) ok = false, saved = errno;
        if (!ok && error) *error = std::strerror(saved);
        return ok;
    }
    // Regular files, paths that do not exist yet and link targets all go through the temporary
    // file and rename.
    return writeFileReplacing(png, resolved, error);
}

}  // namespace tamsel::editor::qrcli
