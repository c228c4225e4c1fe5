// The message cipher's key and nonce, without Qt: the built-in pair shared with the booth
// app and its TAMSEL_CIPHER_KEY / TAMSEL_CIPHER_NONCE override. The shared cipher (Cipher.cpp)
// and the command-line QR mode (which must not load Qt) both take them from here.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace tamsel::cipher {

inline constexpr char kDefaultKeyHex[] = "8818B23306474D7020C972984B4382459C95FA0DAC3AC758B10FFF6B45B59783";
inline constexpr char kDefaultNonceHex[] = "6C5D6F41684CE5786020C97F";
inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kNonceBytes = 12;

constexpr int hexNibble(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Hex digits (either case, even count) to bytes; false for anything else.
inline bool decodeHex(std::string_view hex, std::string& out) {
    if (hex.size() % 2) return false;
    out.assign(hex.size() / 2, '\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = hexNibble(static_cast<unsigned char>(hex[2 * i]));
        const int lo = hexNibble(static_cast<unsigned char>(hex[2 * i + 1]));
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<char>((hi << 4) | lo);
    }
    return true;
}

// The value of the environment variable (white space around it ignored) when it is the hex
// of exactly `bytes` bytes, else the built-in fallbackHex. *rejected tells that the variable
// was set to something else than white space but was not such hex.
inline std::string paramFromEnv(const char* name, const char* fallbackHex, std::size_t bytes,
                                bool* rejected = nullptr) {
    std::string value;
    if (rejected) *rejected = false;
    if (const char* v = std::getenv(name)) {
        std::string_view text(v);
        constexpr std::string_view ws = " \t\r\n\v\f";
        const std::size_t b = text.find_first_not_of(ws);
        if (b != std::string_view::npos) {
            text = text.substr(b, text.find_last_not_of(ws) - b + 1);
            if (decodeHex(text, value) && value.size() == bytes) return value;
            if (rejected) *rejected = true;
        }
    }
    decodeHex(fallbackHex, value);
    return value;
}

}  // namespace tamsel::cipher
