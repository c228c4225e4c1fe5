// MD5 (RFC 1321) of the suite's own: the digest of manifests and uploads.
//
// Public API:
//   Md5Context ctx; MD5Init(&ctx); MD5Update(&ctx, data, n); MD5Final(digest, &ctx);
//   MD5Transform(state, block)    one 64-byte block into the four state words
// Md5HexOfBuffer / Md5HexOfFile (Cipher.h) are built on these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tamsel {

struct Md5Context {
    std::uint32_t state[4];
    std::uint64_t bitCount;
    unsigned char buffer[64];
};

void MD5Init(Md5Context* ctx);
void MD5Update(Md5Context* ctx, const void* data, std::size_t length);
void MD5Final(unsigned char digest[16], Md5Context* ctx);
// Processes `blocks` consecutive 64-byte blocks.
void MD5Transform(std::uint32_t state[4], const unsigned char* block, std::size_t blocks = 1);

}  // namespace tamsel
