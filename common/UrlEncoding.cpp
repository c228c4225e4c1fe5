// The std::string form, in a file of its own: the command-line QR mode links it without Qt.
#include "common/UrlEncoding.h"

namespace tamsel {

namespace {

constexpr bool staysAsItIs(unsigned char b, UrlComma comma) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
           b == '_' || b == '~' || (b == ',' && comma == UrlComma::Kept);
}

}  // namespace

std::string urlEncodeUtf8(std::string_view utf8, UrlComma comma) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (staysAsItIs(b, comma)) {
            out += ch;
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

}  // namespace tamsel
