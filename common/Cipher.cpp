/*
 * Implements the cipher, digests and text encodings declared in Cipher.h, using OpenSSL's EVP
 * interface and the suite's own MD5. The key and nonce are read into a function-local static on
 * first use, and every EncryptString and DecryptString call runs ChaCha20 with that pair from
 * block 0. SHA digests go through one helper that returns lower-case hex, or an empty text when
 * OpenSSL fails. The MD5 functions share one hex formatter, and the file version streams its input
 * in 1 MiB reads.
 */
#include "common/Cipher.h"

#include "common/CipherParams.h"
#include "common/Md5.h"
#include "platform/Codepage.h"

#include <QFile>
#include <QtGlobal>

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <memory>

namespace tamsel {

namespace {

struct CipherParams {
    QByteArray key;
    QByteArray nonce;
};

// Only logs the refusal; the value that cipher::paramFromEnv returns is used either way, so a bad
// override never stops the program.
QByteArray paramFromEnv(const char* name, const char* fallbackHex, std::size_t bytes) {
    bool rejected = false;
    const std::string value = tamsel::cipher::paramFromEnv(name, fallbackHex, bytes, &rejected);
    if (rejected) qWarning("%s is not %d hex digits; the built-in value is used", name, int(bytes * 2));
    return QByteArray(value.data(), qsizetype(value.size()));
}

const CipherParams& cipherParams() {
    namespace c = tamsel::cipher;
    // A function-local static is initialised once even if several threads reach it together, so
    // the environment is read a single time.
    static const CipherParams params{paramFromEnv("TAMSEL_CIPHER_KEY", c::kDefaultKeyHex, c::kKeyBytes),
                                     paramFromEnv("TAMSEL_CIPHER_NONCE", c::kDefaultNonceHex, c::kNonceBytes)};
    return params;
}

QString digestHex(const EVP_MD* md, const QByteArray& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // Any OpenSSL failure gives an empty text rather than a partial digest.
    if (EVP_Digest(data.constData(), static_cast<size_t>(data.size()), digest, &len, md, nullptr) != 1)
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(len)).toHex());
}

}  // namespace

bool ChaCha20Xor(const QByteArray& key, const QByteArray& nonce, std::uint32_t counter, const QByteArray& in,
                 QByteArray& out) {
    if (key.size() != 32 || nonce.size() != 12) return false;
    // OpenSSL's IV is the 32-bit little-endian block counter followed by the 96-bit nonce.
    unsigned char iv[16];
    // Byte i holds bits 8i to 8i+7 of the counter, so counter 1 gives the IV bytes 01 00 00 00
    // ahead of the nonce.
    for (int i = 0; i < 4; ++i) iv[i] = static_cast<unsigned char>(counter >> (8 * i));
    std::memcpy(iv + 4, nonce.constData(), 12);
    out.resize(in.size());
    // out is sized before this check, so an empty input gives an empty output and true without
    // creating a context.
    if (in.isEmpty()) return true;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx) return false;
    int len = 0, fin = 0;
    // ChaCha20 is a stream cipher, so the output must be exactly as long as the input; any other
    // total counts as a failure.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_chacha20(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                           iv) != 1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                          reinterpret_cast<const unsigned char*>(in.constData()), int(in.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &fin) != 1 ||
        len + fin != in.size()) {
        // No partial output is left behind on failure.
        out.clear();
        return false;
    }
    return true;
}

QString CipherKeyHex() { return QString::fromLatin1(cipherParams().key.toHex().toUpper()); }
QString CipherNonceHex() { return QString::fromLatin1(cipherParams().nonce.toHex().toUpper()); }

QString EncryptString(const QString& text) {
    const QByteArray plain = text.toUtf8();
    QByteArray cipher;
    // A cipher failure gives an empty text, the same result an empty input gives.
    if (!ChaCha20Xor(cipherParams().key, cipherParams().nonce, 0, plain, cipher)) return QString();
    return QString::fromLatin1(cipher.toHex().toUpper());
}

QString DecryptString(const QString& hex) {
    const QByteArray digits = hex.toLatin1();
    std::string bytes;
    // Hex that decodeHex rejects gives an empty text. XORing the same key stream again restores
    // the UTF-8 bytes.
    if (!tamsel::cipher::decodeHex(std::string_view(digits.constData(), size_t(digits.size())), bytes))
        return QString();
    const QByteArray cipher(bytes.data(), qsizetype(bytes.size()));
    QByteArray plain;
    if (!ChaCha20Xor(cipherParams().key, cipherParams().nonce, 0, cipher, plain)) return QString();
    return QString::fromUtf8(plain);
}

QString DecryptIfEncrypted(const QString& value) {
    // Only a leading colon marks cipher text, and the colon is dropped before decoding.
    if (value.startsWith(u':')) return DecryptString(value.mid(1));
    return value;
}

QString Sha1Hex(const QString& text) { return digestHex(EVP_sha1(), tamsel::toWindows1252(text)); }
QString Sha256Hex(const QString& text) { return digestHex(EVP_sha256(), tamsel::toWindows1252(text)); }
// Unlike Sha1Hex, it hashes the bytes as given and returns upper-case hex.
QString HashSha1Hex(const QByteArray& bytes) { return digestHex(EVP_sha1(), bytes).toUpper(); }

namespace {
// Two lower-case digits per byte, high nibble first: 0xA5 becomes a5.
QString md5Hex(const unsigned char digest[16]) {
    static const char digits[] = "0123456789abcdef";
    QString out(32, Qt::Uninitialized);
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = QLatin1Char(digits[digest[i] >> 4]);
        out[2 * i + 1] = QLatin1Char(digits[digest[i] & 15]);
    }
    return out;
}
}  // namespace

QString Md5HexOfBuffer(const void* bytes, std::size_t length) {
    // A null pointer is accepted only with length 0, which gives the MD5 of no bytes rather than
    // an empty text.
    if (!bytes && length) return QString();
    tamsel::Md5Context ctx;
    tamsel::MD5Init(&ctx);
    if (length) tamsel::MD5Update(&ctx, bytes, length);
    unsigned char digest[16];
    tamsel::MD5Final(digest, &ctx);
    return md5Hex(digest);
}

QString Md5HexOfBuffer(const QByteArray& bytes) {
    return Md5HexOfBuffer(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString Md5HexOfFile(const QString& path) {
    if (path.isEmpty()) return QString();
    const QByteArray local = QFile::encodeName(path);
    // Opened without blocking: a pipe or a device is refused below, never waited on.
    const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return QString();
    struct stat st {};
    // Only regular files are hashed; directories, pipes and devices give an empty text.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return QString();
    }
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    // Streamed in large chunks: the digest is the same as of the whole file in memory.
    constexpr std::size_t kChunk = std::size_t(1) << 20;
    // Allocated with nothrow, so a lack of memory gives an empty text instead of an exception.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kChunk]);
    if (!buffer) {
        ::close(fd);
        return QString();
    }
    tamsel::Md5Context ctx;
    tamsel::MD5Init(&ctx);
    std::uint64_t total = 0;
    bool failed = false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), kChunk);
        if (n < 0) {
            // A read cut short by a signal is retried.
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        if (n == 0) break;
        tamsel::MD5Update(&ctx, buffer.get(), static_cast<std::size_t>(n));
        // Counted to compare against the size fstat saw; a file that grew while being read is
        // hashed up to where reading ended.
        total += static_cast<std::uint64_t>(n);
    }
    ::close(fd);
    // A file that shrank while it was read is a short read: no digest.
    if (failed || total < static_cast<std::uint64_t>(st.st_size)) return QString();
    unsigned char digest[16];
    tamsel::MD5Final(digest, &ctx);
    return md5Hex(digest);
}

// Works on UTF-16 units, so a character outside the BMP becomes two entities, one per surrogate; é
// (233) becomes &#233;.
QString HtmlEncodeNonAscii(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (ch.unicode() < 128)
            out += ch;
        else
            out += QStringLiteral("&#%1;").arg(ch.unicode());
    }
    return out;
}

}  // namespace tamsel
