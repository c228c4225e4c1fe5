/*
 * Checks the library's ChaCha20, its string encryption with the built-in or environment key and
 * nonce, SHA and MD5 digests, Base64 and HTML encoding against independent answers. Those answers
 * come from a plain ChaCha20 and a plain Base64 decoder written here, from OpenSSL's MD5, from
 * Qt's Base64 and from fixed known values. Random inputs come from seeded generators, so every run
 * tests the same bytes and a failure can be replayed. One test reruns this program as a child with
 * the key and nonce in its environment, because the pair is read once per process.
 */
#include "common/Cipher.h"
#include "common/Md5.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>

using namespace tamsel;

namespace {

// An independent, plain ChaCha20 (RFC 8439 section 2.3/2.4) to check the library against.
void quarter(uint32_t* s, int a, int b, int c, int d) {
    // rot is a left rotation by n bits; n is always 16, 12, 8 or 7 here, so the right shift by 32
    // - n never reaches 32.
    auto rot = [](uint32_t v, int n) { return (v << n) | (v >> (32 - n)); };
    // The add, xor and rotate steps of one quarter round, done in place on the state words at a,
    // b, c and d.
    s[a] += s[b];
    s[d] ^= s[a];
    s[d] = rot(s[d], 16);
    s[c] += s[d];
    s[b] ^= s[c];
    s[b] = rot(s[b], 12);
    s[a] += s[b];
    s[d] ^= s[a];
    s[d] = rot(s[d], 8);
    s[c] += s[d];
    s[b] ^= s[c];
    s[b] = rot(s[b], 7);
}

QByteArray referenceChaCha(const QByteArray& key, const QByteArray& nonce, uint32_t counter, const QByteArray& in) {
    // le reads four bytes as a little-endian word: bytes 01 02 03 04 give 0x04030201.
    auto le = [](const char* p) {
        return uint32_t(uchar(p[0])) | uint32_t(uchar(p[1])) << 8 | uint32_t(uchar(p[2])) << 16 |
               uint32_t(uchar(p[3])) << 24;
    };
    // Starts as a copy so out has the input's size; each byte is then replaced by the input byte
    // xor the key stream.
    QByteArray out = in;
    // One 64-byte block per turn with the block counter rising by one each time; a short last
    // block uses only the bytes it needs.
    for (qsizetype off = 0; off < in.size(); off += 64, ++counter) {
        // Words 0 to 3 are fixed constants, 4 to 11 the key, 12 the counter and 13 to 15 the
        // nonce; le reads them without size checks, so the caller passes at least 32 key bytes and
        // 12 nonce bytes.
        uint32_t init[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
        for (int i = 0; i < 8; ++i) init[4 + i] = le(key.constData() + 4 * i);
        init[12] = counter;
        for (int i = 0; i < 3; ++i) init[13 + i] = le(nonce.constData() + 4 * i);
        uint32_t s[16];
        std::copy(init, init + 16, s);
        // Ten double rounds: four column quarter rounds, then four diagonal ones.
        for (int r = 0; r < 10; ++r) {
            quarter(s, 0, 4, 8, 12);
            quarter(s, 1, 5, 9, 13);
            quarter(s, 2, 6, 10, 14);
            quarter(s, 3, 7, 11, 15);
            quarter(s, 0, 5, 10, 15);
            quarter(s, 1, 6, 11, 12);
            quarter(s, 2, 7, 8, 13);
            quarter(s, 3, 4, 9, 14);
        }
        for (int i = 0; i < 64 && off + i < in.size(); ++i) {
            // The key stream word is the mixed word plus the initial one; byte i of the block is
            // byte i % 4 of word i / 4, lowest first, so i = 5 takes bits 8 to 15 of word 1.
            const uint32_t w = s[i / 4] + init[i / 4];
            out[off + i] = char(in[off + i] ^ char(w >> (8 * (i % 4))));
        }
    }
    return out;
}

// OpenSSL's one-shot digest gives the reference MD5 as lower-case hex, the form Md5HexOfBuffer is
// compared in.
QString openSslMd5(const QByteArray& data) {
    unsigned char d[16];
    unsigned int n = 0;
    EVP_Digest(data.constData(), size_t(data.size()), d, &n, EVP_md5(), nullptr);
    return QString::fromLatin1(QByteArray(reinterpret_cast<char*>(d), int(n)).toHex());
}

// The same n and seed always give the same bytes; only the low byte of each 32-bit draw is kept.
QByteArray randomBytes(qsizetype n, quint32 seed) {
    QRandomGenerator gen(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (auto& c : b) c = char(gen.generate() & 0xff);
    return b;
}

}  // namespace

TEST(Cipher, ChaCha20MatchesTheRfc8439Vector) {
    QByteArray key;
    for (int i = 0; i < 32; ++i) key.append(char(i));
    const QByteArray nonce = QByteArray::fromHex("000000000000004a00000000");
    const QByteArray plain =
        "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, "
        "sunscreen would be it.";
    QByteArray cipher;
    // Counter 1 for the first block, as the known answer expects; the output is then checked
    // against fixed first and last bytes and against the whole reference output.
    ASSERT_TRUE(ChaCha20Xor(key, nonce, 1, plain, cipher));
    EXPECT_EQ(cipher.left(16).toHex(), QByteArray("6e2e359a2568f98041ba0728dd0d6981"));
    EXPECT_EQ(cipher.right(2).toHex(), QByteArray("874d"));
    EXPECT_EQ(cipher, referenceChaCha(key, nonce, 1, plain));
    QByteArray wrong;
    // A 31-byte key must make ChaCha20Xor return false instead of encrypting.
    EXPECT_FALSE(ChaCha20Xor(key.left(31), nonce, 0, plain, wrong));
}

TEST(Cipher, EncryptUsesTheSharedKeyFromBlockZero) {
    // Characters of two, three and four UTF-8 bytes, the last a surrogate pair in QString, so the
    // cipher length follows the UTF-8 bytes and not the QString length.
    const QString text = QString::fromUtf8("p\u00e4ssw\u00f6rd \u20ac \U0001F600");
    const QByteArray utf8 = text.toUtf8();
    // The built-in key and nonce come as hex text; the size checks stop the test before
    // referenceChaCha reads past short arrays.
    const QByteArray key = QByteArray::fromHex(CipherKeyHex().toLatin1());
    const QByteArray nonce = QByteArray::fromHex(CipherNonceHex().toLatin1());
    ASSERT_EQ(key.size(), 32);
    ASSERT_EQ(nonce.size(), 12);
    const QString hex = EncryptString(text);
    // Encryption starts at counter 0 and gives upper-case hex, two digits per UTF-8 byte.
    EXPECT_EQ(hex, QString::fromLatin1(referenceChaCha(key, nonce, 0, utf8).toHex().toUpper()));
    EXPECT_EQ(hex.size(), 2 * utf8.size());
    EXPECT_EQ(hex, hex.toUpper());
    EXPECT_EQ(EncryptString(text), hex);  // equal texts, equal cipher texts
    EXPECT_EQ(DecryptString(hex), text);
    // Decryption accepts lower-case hex as well.
    EXPECT_EQ(DecryptString(hex.toLower()), text);
    // Long texts cross block boundaries.
    const QString longText = QString("0123456789").repeated(50);
    EXPECT_EQ(DecryptString(EncryptString(longText)), longText);
}

// The key and nonce are a setting: the environment overrides the built-in pair. Checked in a
// child run of this program, since the pair is read once per process.
TEST(Cipher, EnvironmentOverridesTheKeyAndNonce) {
    // In the child run this branch prints the cipher of abc on its own line and returns, so the
    // test passes there and the parent reads the line back.
    if (qEnvironmentVariableIsSet("TAMSEL_CIPHER_CHILD")) {
        std::printf("\nCIPHER=%s\n", qPrintable(EncryptString("abc")));
        return;
    }
    const QByteArray key = QByteArray(32, '\x11');
    const QByteArray nonce = QByteArray(12, '\x22');
    auto childCipher = [&](const QByteArray& keyHex, const QByteArray& nonceHex) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAMSEL_CIPHER_CHILD", "1");
        env.insert("TAMSEL_CIPHER_KEY", keyHex);
        env.insert("TAMSEL_CIPHER_NONCE", nonceHex);
        child.setProcessEnvironment(env);
        // Reruns this same test binary, filtered to this one test, with the marker and the key and
        // nonce overrides in its environment.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=Cipher.EnvironmentOverridesTheKeyAndNonce"});
        EXPECT_TRUE(child.waitForFinished(30000));
        const QByteArray out = child.readAllStandardOutput();
        const qsizetype at = out.indexOf("CIPHER=");
        // Takes the text between CIPHER= and the next newline, 7 being the length of CIPHER=; with
        // no marker the result is empty and the comparison fails.
        return at < 0 ? QByteArray() : out.mid(at + 7, out.indexOf('\n', at) - at - 7);
    };
    EXPECT_EQ(childCipher(key.toHex(), nonce.toHex()), referenceChaCha(key, nonce, 0, "abc").toHex().toUpper());
    // A malformed override falls back to the built-in pair.
    EXPECT_EQ(childCipher("xyz", "12"), EncryptString("abc").toLatin1());
}

TEST(Cipher, EmptyAndMalformedInputs) {
    EXPECT_EQ(EncryptString(QString()), QString());
    EXPECT_EQ(DecryptString(QString()), QString());
    EXPECT_EQ(DecryptString("ABC"), QString());   // odd number of digits
    EXPECT_EQ(DecryptString("ZZ00"), QString());  // not hex
    // Any well-formed hex decrypts to some text: there is no authentication.
    EXPECT_FALSE(DecryptString("0000").isEmpty());
}

TEST(Cipher, DecryptIfEncryptedOnlyTakesALeadingColon) {
    const QString enc = EncryptString("someone@example.com");
    EXPECT_EQ(DecryptIfEncrypted(":" + enc), QString("someone@example.com"));
    EXPECT_EQ(DecryptIfEncrypted("someone@example.com"), QString("someone@example.com"));
    EXPECT_EQ(DecryptIfEncrypted("a:" + enc), "a:" + enc);
    // A lone colon leaves empty hex, which decrypts to an empty text.
    EXPECT_EQ(DecryptIfEncrypted(":"), QString());
    EXPECT_EQ(DecryptIfEncrypted(QString()), QString());
}

TEST(Digests, ShaOfKnownTexts) {
    EXPECT_EQ(Sha1Hex("abc"), QString("a9993e364706816aba3e25717850c26c9cd0d89d"));
    EXPECT_EQ(Sha256Hex("abc"), QString("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(Sha1Hex(""), QString("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
    // HashSha1Hex gives the same digest in upper case.
    EXPECT_EQ(HashSha1Hex("abc"), QString("A9993E364706816ABA3E25717850C26C9CD0D89D"));
    // Non-ASCII text is hashed as its Windows-1252 bytes: e-acute is the single byte 0xE9.
    EXPECT_EQ(Sha1Hex(QString::fromUtf8("\u00e9")), Sha1Hex(QString::fromLatin1("\xe9")));
    EXPECT_NE(Sha1Hex(QString::fromUtf8("\u00e9")), Sha1Hex(QString::fromLatin1("\xc3\xa9")));
}

TEST(Digests, Md5KnownAnswersAndAgreementWithOpenSsl) {
    struct Case {
        const char* text;
        const char* md5;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // strlen gives the length, so the empty text hashes zero bytes.
    for (const Case& c : cases) EXPECT_EQ(Md5HexOfBuffer(c.text, strlen(c.text)), QString(c.md5)) << c.text;
    // Lengths around the 56- and 64-byte padding edges, and feeding the data in small chunks.
    for (int n : {55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 1000, 4097}) {
        const QByteArray data = randomBytes(n, quint32(n));
        EXPECT_EQ(Md5HexOfBuffer(data), openSslMd5(data)) << n;
        Md5Context ctx;
        MD5Init(&ctx);
        // Feeds the data seven bytes at a time, so updates straddle the 64-byte block boundaries;
        // the last piece is shorter when n is not a multiple of 7.
        for (qsizetype off = 0; off < data.size(); off += 7)
            MD5Update(&ctx, data.constData() + off, std::min<qsizetype>(7, data.size() - off));
        unsigned char d[16];
        MD5Final(d, &ctx);
        EXPECT_EQ(QString::fromLatin1(QByteArray(reinterpret_cast<char*>(d), 16).toHex()), openSslMd5(data)) << n;
    }
}

TEST(Digests, Md5OfFiles) {
    const QString dir = tamsel::test::testHome() + "/md5";
    ASSERT_TRUE(tamsel::test::writeFile(dir + "/empty.bin", QByteArray()));
    EXPECT_EQ(Md5HexOfFile(dir + "/empty.bin"), QString("d41d8cd98f00b204e9800998ecf8427e"));
    // Larger than one read chunk, not a multiple of it.
    const QByteArray big = randomBytes((3 << 20) + 12345, 7);
    ASSERT_TRUE(tamsel::test::writeFile(dir + "/big.bin", big));
    EXPECT_EQ(Md5HexOfFile(dir + "/big.bin"), openSslMd5(big));
    EXPECT_EQ(Md5HexOfFile(dir + "/missing.bin"), QString());
    EXPECT_EQ(Md5HexOfFile(dir), QString());  // a folder
    EXPECT_EQ(Md5HexOfFile(QString()), QString());
}

TEST(Base64, EncodeKnownAnswers) {
    EXPECT_EQ(Base64Encode("abc", 3), QString("YWJj"));
    EXPECT_EQ(Base64Encode("ab", 2), QString("YWI="));
    EXPECT_EQ(Base64Encode("a", 1), QString("YQ=="));
    // A null pointer with length 0 gives an empty string.
    EXPECT_EQ(Base64Encode(nullptr, 0), QString());
    EXPECT_EQ(Base64Encode(QByteArray("\xfb\xff\xbf", 3)), QString("+/+/"));
    EXPECT_EQ(Base64EncodeString(QString::fromUtf8("\u00e9\u20ac")), QString("6YA="));  // 0xE9 0x80
}

TEST(Base64, DecodeCapacityAndCounting) {
    // capacity goes in through size and the decoded count comes out through it; buffer false
    // passes a null output, and ok is false whenever the count exceeds capacity while size still
    // reports the full count, as YWJj with capacity 2 gives 3.
    struct Case {
        const char* in;
        std::size_t capacity;
        bool buffer;
        bool ok;
        std::size_t size;
        const char* bytes;
    } cases[] = {
        {"YWJj", 3, true, true, 3, "abc"},
        {"YWJj", 2, true, false, 3, nullptr},
        {"YWJj", 0, false, false, 3, nullptr},
        {"YW Jj", 3, true, true, 3, "abc"},
        {"YWJj\r\nYWJj", 6, true, true, 6, "abcabc"},
        {"YQ==", 4, true, true, 1, "a"},
        {"YWI=", 4, true, true, 2, "ab"},
        {"YWI", 4, true, true, 2, "ab"},
        {"Y", 4, true, true, 0, ""},
        {"", 4, true, true, 0, ""},
        {"!!!!", 4, true, true, 0, ""},
        {"YWJjYWJjYWJjYWJj", 12, true, true, 12, "abcabcabcabc"},
        {"YWJjYWJjYWJjYWJj", 11, true, false, 12, nullptr},
        {"YWJjYWJjYWJj YWJj", 12, true, true, 12, "abcabcabcabc"},
    };
    for (const Case& c : cases) {
        char buf[32] = {};
        std::size_t size = c.capacity;
        const bool ok = Base64Decode(c.in, strlen(c.in), c.buffer ? buf : nullptr, &size);
        EXPECT_EQ(ok, c.ok) << c.in;
        EXPECT_EQ(size, c.size) << c.in;
        // Bytes are checked only for cases expected to fit.
        if (c.bytes) {
            EXPECT_EQ(QByteArray(buf, int(size)), QByteArray(c.bytes)) << c.in;
        }
    }
    // A NUL that starts a group ends the input; inside a group it is skipped.
    {
        // sizeof in - 1 drops only the array's terminating zero, so the embedded zero stays part
        // of the input.
        const char in[] = "YWJj\0YWJj";
        char buf[8];
        std::size_t size = sizeof buf;
        EXPECT_TRUE(Base64Decode(in, sizeof in - 1, buf, &size));
        EXPECT_EQ(size, 3u);
    }
    {
        const char in[] = "YW\0Jj";
        char buf[8];
        std::size_t size = sizeof buf;
        EXPECT_TRUE(Base64Decode(in, sizeof in - 1, buf, &size));
        EXPECT_EQ(QByteArray(buf, int(size)), QByteArray("abc"));
    }
    // A null input fails and leaves size untouched; a null size pointer fails as well.
    std::size_t size = 5;
    EXPECT_FALSE(Base64Decode(nullptr, 4, nullptr, &size));
    EXPECT_EQ(size, 5u);
    EXPECT_FALSE(Base64Decode("YWJj", 4, nullptr, nullptr));
}

// The decoding rules written out plainly, one character at a time, to check the fast decoder.
std::pair<bool, QByteArray> referenceDecode(const QByteArray& in, std::size_t capacity, std::size_t* size) {
    static const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray out;
    std::size_t total = 0;
    bool fits = true;
    qsizetype pos = 0;
    // A group starts only at a non-zero byte: a zero there ends the input.
    while (pos < in.size() && in[pos] != 0) {
        uint32_t acc = 0;
        int k = 0;
        // Collects up to four alphabet characters and skips every other byte, zeros included, so
        // one group may span noise.
        while (k < 4 && pos < in.size()) {
            const qsizetype v = alphabet.indexOf(in[pos++]);
            if (v < 0 || in[pos - 1] == 0) continue;
            acc = (acc << 6) | uint32_t(v);
            ++k;
        }
        // k characters give 6k bits and only whole bytes count: k = 4 gives 3, 3 gives 2, 2 gives
        // 1 and 1 gives 0.
        const std::size_t n = std::size_t(6 * k / 8);
        // Shifts the bits up as if the group were full, so the first byte is always bits 16 to 23.
        acc <<= 6 * (4 - k);
        // Once one group does not fit, no more bytes are written, but total keeps counting so size
        // reports the full length.
        if (fits && total + n <= capacity) {
            for (std::size_t i = 0; i < n; ++i) out.append(char(acc >> (16 - 8 * i)));
        } else {
            fits = false;
        }
        total += n;
    }
    *size = total;
    return {fits, out};
}

TEST(Base64, DecoderAgreesWithThePlainRulesOnNoisyInput) {
    QRandomGenerator gen(99);
    // The nine-byte literal takes in its own terminating zero and one more zero is appended, so
    // zero is two of the ten noise bytes, beside '=' and other characters outside the alphabet.
    const QByteArray noise = QByteArray("=\r\n \t!-_", 9) + QByteArray(1, '\0');
    for (int i = 0; i < 2000; ++i) {
        QByteArray in = Base64Encode(randomBytes(gen.bounded(0, 80), quint32(i))).toLatin1();
        const int edits = int(gen.bounded(0, 4));
        for (int e = 0; e < edits && !in.isEmpty(); ++e)
            in.insert(gen.bounded(int(in.size())), noise[gen.bounded(int(noise.size()))]);
        // Capacities from 0 to 69 against inputs of up to 79 bytes give both fitting and
        // overflowing cases.
        const std::size_t capacity = gen.bounded(0, 70);
        std::size_t refSize = 0;
        const auto [refOk, refBytes] = referenceDecode(in, capacity, &refSize);
        QByteArray buf(80, '\0');
        std::size_t size = capacity;
        const bool ok = Base64Decode(in.constData(), std::size_t(in.size()), buf.data(), &size);
        ASSERT_EQ(ok, refOk) << in.toStdString();
        ASSERT_EQ(size, refSize) << in.toStdString();
        if (ok) {
            // Bytes are compared only on success, since a failed decode need not leave the buffer
            // the same as the reference.
            ASSERT_EQ(buf.left(qsizetype(size)), refBytes) << in.toStdString();
        }
    }
}

TEST(Base64, RoundTripOfRandomDataWithAndWithoutLineBreaks) {
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 1001, 65537}) {
        const QByteArray data = randomBytes(n, quint32(n + 99));
        const QByteArray enc = Base64Encode(data).toLatin1();
        // The encoder must match Qt's own toBase64 exactly, padding included.
        EXPECT_EQ(enc, data.toBase64()) << n;
        EXPECT_EQ(Base64DecodeToBytes(enc), data) << n;
        QByteArray wrapped;
        // Wraps the text at 76 characters with CRLF after each line, which the decoder must skip.
        for (qsizetype i = 0; i < enc.size(); i += 76) wrapped += enc.mid(i, 76) + "\r\n";
        EXPECT_EQ(Base64DecodeToBytes(wrapped), data) << n;
    }
}

TEST(HtmlEncode, NonAsciiBecomesNumericReferences) {
    EXPECT_EQ(HtmlEncodeNonAscii(QString::fromUtf8("caf\u00e9")), QString("caf&#233;"));
    EXPECT_EQ(HtmlEncodeNonAscii("<b>plain</b> & text"), QString("<b>plain</b> & text"));
    // A character outside the Basic Multilingual Plane becomes two references, one per UTF-16 code
    // unit.
    EXPECT_EQ(HtmlEncodeNonAscii(QString::fromUtf8("\U0001F600")), QString("&#55357;&#56832;"));
    EXPECT_EQ(HtmlEncodeNonAscii(QString()), QString());
}
