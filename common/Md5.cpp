/*
 * Computes MD5 digests incrementally: MD5Init sets the state, MD5Update buffers input and feeds
 * whole 64-byte blocks to MD5Transform, and MD5Final pads, appends the bit length and writes the
 * 16-byte digest. Md5Context carries the state, the partial block and the running bit count
 * between calls, so calls must go Init, any number of Updates, then Final.
 */
#include "common/Md5.h"

#include <cstring>

namespace tamsel {

namespace {

// The callers' shift counts all lie between 4 and 23, so neither shift reaches 32.
inline std::uint32_t rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

// The block pointer can be any byte of the caller's data, so memcpy avoids an unaligned read; the
// swap makes the word little-endian on big-endian hosts too.
inline std::uint32_t load32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

// Writes byte by byte in little-endian order, whatever the host's byte order.
inline void store32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

}  // namespace

// The four round functions, written so that each step is one short dependency chain.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Each step updates only a; the callers rotate which variable plays a, b, c and d, so no values
// are moved between steps.
#define MD5_STEP(f, a, b, c, d, x, t, s)   \
    (a) += ((x) + (t)) + f((b), (c), (d)); \
    (a) = rotl((a), (s)) + (b)
// G as two independent terms added separately: (b & d) + (c & ~d) needs no chain through d^c.
#define MD5_STEP_G(a, b, c, d, x, t, s) \
    (a) += ((x) + (t)) + ((c) & ~(d));  \
    (a) += (b) & (d);                   \
    (a) = rotl((a), (s)) + (b)

// Processes blocks consecutive 64-byte blocks, keeping the state in locals and storing it back
// once after the last block.
void MD5Transform(std::uint32_t state[4], const unsigned char* block, std::size_t blocks) {
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; blocks > 0; --blocks, block += 64) {
        const std::uint32_t x0 = load32(block + 0), x1 = load32(block + 4), x2 = load32(block + 8),
                            x3 = load32(block + 12), x4 = load32(block + 16), x5 = load32(block + 20),
                            x6 = load32(block + 24), x7 = load32(block + 28), x8 = load32(block + 32),
                            x9 = load32(block + 36), x10 = load32(block + 40), x11 = load32(block + 44),
                            x12 = load32(block + 48), x13 = load32(block + 52), x14 = load32(block + 56),
                            x15 = load32(block + 60);
        // The values from before the 64 steps are added back at the end of the block.
        const std::uint32_t aa = a, bb = b, cc = c, dd = d;

        // The four rounds of 16 steps each use their own round function, constants, shift counts
        // and order of message words.
        MD5_STEP(MD5_F, a, b, c, d, x0, 0xd76aa478, 7);
        MD5_STEP(MD5_F, d, a, b, c, x1, 0xe8c7b756, 12);
        MD5_STEP(MD5_F, c, d, a, b, x2, 0x242070db, 17);
        MD5_STEP(MD5_F, b, c, d, a, x3, 0xc1bdceee, 22);
        MD5_STEP(MD5_F, a, b, c, d, x4, 0xf57c0faf, 7);
        MD5_STEP(MD5_F, d, a, b, c, x5, 0x4787c62a, 12);
        MD5_STEP(MD5_F, c, d, a, b, x6, 0xa8304613, 17);
        MD5_STEP(MD5_F, b, c, d, a, x7, 0xfd469501, 22);
        MD5_STEP(MD5_F, a, b, c, d, x8, 0x698098d8, 7);
        MD5_STEP(MD5_F, d, a, b, c, x9, 0x8b44f7af, 12);
        MD5_STEP(MD5_F, c, d, a, b, x10, 0xffff5bb1, 17);
        MD5_STEP(MD5_F, b, c, d, a, x11, 0x895cd7be, 22);
        MD5_STEP(MD5_F, a, b, c, d, x12, 0x6b901122, 7);
        MD5_STEP(MD5_F, d, a, b, c, x13, 0xfd987193, 12);
        MD5_STEP(MD5_F, c, d, a, b, x14, 0xa679438e, 17);
        MD5_STEP(MD5_F, b, c, d, a, x15, 0x49b40821, 22);

        MD5_STEP_G(a, b, c, d, x1, 0xf61e2562, 5);
        MD5_STEP_G(d, a, b, c, x6, 0xc040b340, 9);
        MD5_STEP_G(c, d, a, b, x11, 0x265e5a51, 14);
        MD5_STEP_G(b, c, d, a, x0, 0xe9b6c7aa, 20);
        MD5_STEP_G(a, b, c, d, x5, 0xd62f105d, 5);
        MD5_STEP_G(d, a, b, c, x10, 0x02441453, 9);
        MD5_STEP_G(c, d, a, b, x15, 0xd8a1e681, 14);
        MD5_STEP_G(b, c, d, a, x4, 0xe7d3fbc8, 20);
        MD5_STEP_G(a, b, c, d, x9, 0x21e1cde6, 5);
        MD5_STEP_G(d, a, b, c, x14, 0xc33707d6, 9);
        MD5_STEP_G(c, d, a, b, x3, 0xf4d50d87, 14);
        MD5_STEP_G(b, c, d, a, x8, 0x455a14ed, 20);
        MD5_STEP_G(a, b, c, d, x13, 0xa9e3e905, 5);
        MD5_STEP_G(d, a, b, c, x2, 0xfcefa3f8, 9);
        MD5_STEP_G(c, d, a, b, x7, 0x676f02d9, 14);
        MD5_STEP_G(b, c, d, a, x12, 0x8d2a4c8a, 20);

        MD5_STEP(MD5_H, a, b, c, d, x5, 0xfffa3942, 4);
        MD5_STEP(MD5_H, d, a, b, c, x8, 0x8771f681, 11);
        MD5_STEP(MD5_H, c, d, a, b, x11, 0x6d9d6122, 16);
        MD5_STEP(MD5_H, b, c, d, a, x14, 0xfde5380c, 23);
        MD5_STEP(MD5_H, a, b, c, d, x1, 0xa4beea44, 4);
        MD5_STEP(MD5_H, d, a, b, c, x4, 0x4bdecfa9, 11);
        MD5_STEP(MD5_H, c, d, a, b, x7, 0xf6bb4b60, 16);
        MD5_STEP(MD5_H, b, c, d, a, x10, 0xbebfbc70, 23);
        MD5_STEP(MD5_H, a, b, c, d, x13, 0x289b7ec6, 4);
        MD5_STEP(MD5_H, d, a, b, c, x0, 0xeaa127fa, 11);
        MD5_STEP(MD5_H, c, d, a, b, x3, 0xd4ef3085, 16);
        MD5_STEP(MD5_H, b, c, d, a, x6, 0x04881d05, 23);
        MD5_STEP(MD5_H, a, b, c, d, x9, 0xd9d4d039, 4);
        MD5_STEP(MD5_H, d, a, b, c, x12, 0xe6db99e5, 11);
        MD5_STEP(MD5_H, c, d, a, b, x15, 0x1fa27cf8, 16);
        MD5_STEP(MD5_H, b, c, d, a, x2, 0xc4ac5665, 23);

        MD5_STEP(MD5_I, a, b, c, d, x0, 0xf4292244, 6);
        MD5_STEP(MD5_I, d, a, b, c, x7, 0x432aff97, 10);
        MD5_STEP(MD5_I, c, d, a, b, x14, 0xab9423a7, 15);
        MD5_STEP(MD5_I, b, c, d, a, x5, 0xfc93a039, 21);
        MD5_STEP(MD5_I, a, b, c, d, x12, 0x655b59c3, 6);
        MD5_STEP(MD5_I, d, a, b, c, x3, 0x8f0ccc92, 10);
        MD5_STEP(MD5_I, c, d, a, b, x10, 0xffeff47d, 15);
        MD5_STEP(MD5_I, b, c, d, a, x1, 0x85845dd1, 21);
        MD5_STEP(MD5_I, a, b, c, d, x8, 0x6fa87e4f, 6);
        MD5_STEP(MD5_I, d, a, b, c, x15, 0xfe2ce6e0, 10);
        MD5_STEP(MD5_I, c, d, a, b, x6, 0xa3014314, 15);
        MD5_STEP(MD5_I, b, c, d, a, x13, 0x4e0811a1, 21);
        MD5_STEP(MD5_I, a, b, c, d, x4, 0xf7537e82, 6);
        MD5_STEP(MD5_I, d, a, b, c, x11, 0xbd3af235, 10);
        MD5_STEP(MD5_I, c, d, a, b, x2, 0x2ad7d2bb, 15);
        MD5_STEP(MD5_I, b, c, d, a, x9, 0xeb86d391, 21);

        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

// The standard MD5 starting state, with an empty bit count.
void MD5Init(Md5Context* ctx) {
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    ctx->bitCount = 0;
}

void MD5Update(Md5Context* ctx, const void* data, std::size_t length) {
    const unsigned char* in = static_cast<const unsigned char*>(data);
    // Bytes already waiting in the buffer come from the bit count: 40 bytes hashed gives used 40.
    std::size_t used = static_cast<std::size_t>((ctx->bitCount >> 3) & 63);
    ctx->bitCount += static_cast<std::uint64_t>(length) << 3;
    // Fills the partial block first: with 40 waiting and 30 new bytes, 24 complete the block, and
    // the 6 that remain land at the start of the buffer.
    if (used) {
        const std::size_t room = 64 - used;
        if (length < room) {
            std::memcpy(ctx->buffer + used, in, length);
            return;
        }
        std::memcpy(ctx->buffer + used, in, room);
        MD5Transform(ctx->state, ctx->buffer, 1);
        in += room;
        length -= room;
    }
    // Whole blocks are hashed straight from the caller's data without being copied.
    if (length >= 64) {
        const std::size_t blocks = length / 64;
        MD5Transform(ctx->state, in, blocks);
        in += blocks * 64;
        length -= blocks * 64;
    }
    if (length) std::memcpy(ctx->buffer, in, length);
}

void MD5Final(unsigned char digest[16], Md5Context* ctx) {
    unsigned char bits[8];
    // The length is captured before padding, because the padding's own MD5Update calls raise
    // bitCount.
    const std::uint64_t count = ctx->bitCount;
    for (int i = 0; i < 8; ++i) bits[i] = static_cast<unsigned char>(count >> (8 * i));
    const std::size_t used = static_cast<std::size_t>((count >> 3) & 63);
    static const unsigned char padding[64] = {0x80};
    // Pads up to 56 bytes past a block boundary, leaving room for the 8-byte length: 10 bytes
    // waiting takes 46 bytes of padding, 60 waiting takes 60, so the length's update always ends
    // on a full block.
    MD5Update(ctx, padding, used < 56 ? 56 - used : 120 - used);
    MD5Update(ctx, bits, 8);
    for (int i = 0; i < 4; ++i) store32(digest + 4 * i, ctx->state[i]);
    // The context is wiped, so it must go through MD5Init again before it is used for another
    // digest.
    std::memset(ctx, 0, sizeof(*ctx));
}

}  // namespace tamsel
