// Message cipher, digests and encodings shared by the three programs.
//
// Public API (free functions in namespace tamsel; none of them throws):
//   QString EncryptString(const QString& text)      ChaCha20 of the UTF-8 bytes, upper-case hex ("" for "")
//   QString DecryptString(const QString& hex)       inverse of EncryptString; "" for "" or for bad hex
//   QString DecryptIfEncrypted(const QString& v)    ":"+hex -> DecryptString(hex); anything else unchanged
//   QString Sha1Hex(const QString& text)            40 lower-case hex digits of the Windows-1252 bytes
//   QString Sha256Hex(const QString& text)          64 lower-case hex digits of the Windows-1252 bytes
//   QString HashSha1Hex(const QByteArray& bytes)    the camera bridge's twin: SHA-1 of 8-bit text, UPPER-case hex
//   QString Md5HexOfBuffer(const void* b, size_t n) 32 lower-case hex digits (RFC 1321)
//   QString Md5HexOfBuffer(const QByteArray& b)
//   QString Md5HexOfFile(const QString& path)       MD5 of the whole file, streamed; "" when unreadable
//   QString Base64Encode(const void* b, size_t n)   RFC 4648, "=" padding, no line breaks
//   QString Base64Encode(const QByteArray& b)
//   QString Base64EncodeString(const QString& t)    Base64 of the Windows-1252 bytes of t
//   bool    Base64Decode(const char* data, size_t length, void* buffer, size_t* size)
//                                                   lenient decoder (skips non-alphabet characters,
//                                                   stops at a NUL that starts a group); *size in: capacity,
//                                                   out: decoded length; false when buffer missing/too small
//   QByteArray Base64DecodeToBytes(const QByteArray&)  convenience wrapper of Base64Decode
//   QString HtmlEncodeNonAscii(const QString& text) UTF-16 units >= 128 as "&#%d;"
//
// Cipher key and nonce: one pair shared with the booth app. The compiled-in default is used
// unless the environment variables TAMSEL_CIPHER_KEY (64 hex digits) and TAMSEL_CIPHER_NONCE
// (24 hex digits) override it (read once, on first use); a malformed override is ignored.
// Equal texts give equal cipher texts: the programs compare cipher texts directly.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace tamsel {

QString EncryptString(const QString& text);
QString DecryptString(const QString& hex);
QString DecryptIfEncrypted(const QString& value);

QString Sha1Hex(const QString& text);
QString Sha256Hex(const QString& text);
QString HashSha1Hex(const QByteArray& bytes);

QString Md5HexOfBuffer(const void* bytes, std::size_t length);
QString Md5HexOfBuffer(const QByteArray& bytes);
QString Md5HexOfFile(const QString& path);

QString Base64Encode(const void* bytes, std::size_t length);
// The same into out, which has room for (length + 2) / 3 * 4 characters; the end of what it wrote.
char* Base64EncodeTo(const void* bytes, std::size_t length, char* out);
QString Base64Encode(const QByteArray& bytes);
QString Base64EncodeString(const QString& text);
bool Base64Decode(const char* data, std::size_t length, void* buffer, std::size_t* size);
QByteArray Base64DecodeToBytes(const QByteArray& data);

QString HtmlEncodeNonAscii(const QString& text);

// The cipher parameters in force (upper-case hex) and the raw stream operation, for tools
// and tests. ChaCha20Xor applies the RFC 8439 key stream starting at block `counter`;
// returns false when key (32 bytes) or nonce (12 bytes) has the wrong size.
QString CipherKeyHex();
QString CipherNonceHex();
bool ChaCha20Xor(const QByteArray& key, const QByteArray& nonce, std::uint32_t counter, const QByteArray& in,
                 QByteArray& out);

}  // namespace tamsel
