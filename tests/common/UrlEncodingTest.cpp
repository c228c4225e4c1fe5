#include "common/UrlEncoding.h"
#include "tests/support/QtPrinters.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <QString>

#include <string>

using namespace tamsel;

using tamsel::UrlComma;
using tamsel::urlEncodeUtf8;

namespace {

const std::string kStays = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

std::string percent(unsigned char b) {
    static const char hex[] = "0123456789ABCDEF";
    return {'%', hex[b >> 4], hex[b & 15]};
}

}  // namespace

TEST(UrlEncoding, UrlEncode) {
    EXPECT_EQ(urlEncodeUtf8(QStringLiteral("a b/c,d")), QStringLiteral("a%20b%2Fc,d"));
    EXPECT_EQ(urlEncodeUtf8(QStringLiteral("é")), QStringLiteral("%C3%A9"));
    EXPECT_EQ(urlEncodeUtf8(QStringLiteral("Az09-._~")), QStringLiteral("Az09-._~"));
    EXPECT_EQ(urlEncodeUtf8(QStringLiteral("0A1bFF")), QStringLiteral("0A1bFF"));  // hex passes
    EXPECT_EQ(urlEncodeUtf8(QStringLiteral("&=?+%")), QStringLiteral("%26%3D%3F%2B%25"));
}

// Every byte value: exactly the unreserved characters (and "," when kept) stay; the rest,
// control bytes, NUL and every byte above 0x7F included, become upper-case %XX.
TEST(UrlEncoding, EveryByteStaysOrBecomesPercentHex) {
    for (int v = 0; v < 256; ++v) {
        const unsigned char b = static_cast<unsigned char>(v);
        const std::string in(1, char(b));
        const bool stays = kStays.find(char(b)) != std::string::npos;
        EXPECT_EQ(urlEncodeUtf8(in), stays || b == ',' ? in : percent(b)) << v;
        EXPECT_EQ(urlEncodeUtf8(in, UrlComma::Encoded), stays ? in : percent(b)) << v;
    }
}

// The QString form encodes the text's UTF-8 bytes, so it says what the byte form says.
TEST(UrlEncoding, TextFormEqualsTheByteForm) {
    const char* texts[] = {"", "plain", "a b,c", "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC", "\xF0\x9F\x98\x80", "x\x01y\x7F"};
    for (const char* t : texts)
        for (const UrlComma comma : {UrlComma::Kept, UrlComma::Encoded})
            EXPECT_EQ(urlEncodeUtf8(QString::fromUtf8(t), comma),
                      QString::fromLatin1(urlEncodeUtf8(std::string(t), comma)))
                << t;
}

// The short-link request's form is libcurl's own escaping, byte for byte.
TEST(UrlEncoding, CommaEncodedFormIsLibcurlsEscape) {
    std::string all;
    for (int v = 0; v < 256; ++v) all += char(v);
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    char* escaped = curl_easy_escape(curl, all.data(), int(all.size()));
    ASSERT_NE(escaped, nullptr);
    EXPECT_EQ(urlEncodeUtf8(all, UrlComma::Encoded), std::string(escaped));
    curl_free(escaped);
    curl_easy_cleanup(curl);
}
