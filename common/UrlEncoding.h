// The suite's one percent-encoding of text for links and QR payloads: the bytes of the UTF-8
// text, upper-case %XX for every byte that does not stay. The std::string form needs no Qt
// (the command-line QR mode encodes through it); the QString form gives the same characters.
//
//   urlEncodeUtf8(QStringLiteral("a b,é"))                      -> "a%20b,%C3%A9"
//   urlEncodeUtf8(std::string("a,b"), UrlComma::Encoded)        -> "a%2Cb"
#pragma once

#include <string>
#include <string_view>

class QString;

namespace tamsel {

// Whether "," stays as it is: kept in link and QR payload parts; encoded in the address the
// short-link service is asked with, as RFC 3986 leaves only its unreserved characters alone.
enum class UrlComma { Kept, Encoded };

// A-Z a-z 0-9 "-" "." "_" "~" stay, and "," too when kept; every other byte, including every
// byte of a character beyond ASCII, becomes %XX (upper-case hex).
std::string urlEncodeUtf8(std::string_view utf8, UrlComma comma = UrlComma::Kept);
QString urlEncodeUtf8(const QString& text, UrlComma comma = UrlComma::Kept);

}  // namespace tamsel
