// The percent-encoding of UTF-8 bytes used in links and QR payloads, without Qt: the
// shared helpers (UrlEncodeUtf8Text) and the command-line QR mode (which must not load Qt)
// both encode through it.
#pragma once

#include <string>
#include <string_view>

namespace tamsel::url {

// A-Z a-z 0-9 and "-.,_~" stand as they are; every other byte becomes %XX.
constexpr bool keepsByte(unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
           b == ',' || b == '_' || b == '~';
}

// The bytes (UTF-8 text) with every byte keepsByte refuses as upper-case %XX.
inline std::string encodeUtf8Bytes(std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (keepsByte(b)) {
            out += ch;
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

}  // namespace tamsel::url
