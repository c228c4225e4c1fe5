// The Windows-1252 table and its two directions per character, without Qt: the Qt
// conversions of Codepage.h and the command-line QR mode (which must not load Qt) share it.
#pragma once

namespace tamsel::cp1252 {

// 0x80..0x9F; 0 marks the five unassigned bytes. Every other byte is its own code point.
inline constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The byte of a code point; '?' for one without a Windows-1252 form.
constexpr char byteOf(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int k = 0; k < 32; ++k)
        if (kHigh[k] && kHigh[k] == cp) return static_cast<char>(0x80 + k);
    return '?';
}

// The character of a byte; the unassigned bytes stand for themselves.
constexpr char16_t charOf(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80]) return kHigh[b - 0x80];
    return b;
}

}  // namespace tamsel::cp1252
