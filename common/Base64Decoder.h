// The suite's one Base64 decoding core. It serves Base64Decode (common/Cipher.h) and the
// upload server's decoding while an upload arrives (with its MD5 on the way).
//
// Rules: the standard alphabet of RFC 4648; "=" and every other character are skipped; a group
// is four alphabet characters; a NUL where a group starts ends the text, a NUL inside a group
// is skipped like any other character; a last group of 2 or 3 characters gives 1 or 2 bytes,
// one alone gives none. The text may be fed in pieces of any size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tamsel {

class Base64Decoder {
public:
    // Sees each character outside the alphabet (skipped or ending): its value and its index in
    // the piece being fed.
    using Odd = void (*)(void* context, unsigned char c, std::size_t index);

    void reset() { *this = Base64Decoder(); }
    // Decodes the next piece into out, which needs room for n / 4 * 3 + 4 bytes (one byte
    // more than it writes); returns the bytes written. Nothing is decoded once stopped().
    std::size_t feed(const char* in, std::size_t n, char* out, Odd odd = nullptr, void* context = nullptr);
    // Ends the text: the last group's bytes (at most 2; out needs room for 4).
    std::size_t finish(char* out);
    // A NUL stood where a group starts: the text has ended.
    bool stopped() const { return stopped_; }

private:
    std::uint32_t acc_ = 0;
    int count_ = 0;
    bool groupStart_ = true;
    bool stopped_ = false;
};

}  // namespace tamsel
