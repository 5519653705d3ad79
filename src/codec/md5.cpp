// MD5 message digest (RFC 1321).
//
// The message is processed in 64-byte blocks, each read as sixteen 32-bit
// words in little-endian order. Four rounds of sixteen steps each mix one
// word into the state (A, B, C, D); the rounds differ in their boolean
// function (F, G, H, I), in the order in which they take the words and in
// their rotation amounts. Step i adds the constant T[i] = floor(2^32 * |sin(i + 1)|).
//
// The message is padded with one 0x80 byte, then zero bytes up to 56 modulo
// 64, then its length in bits as a 64-bit little-endian number, so that the
// padded message is a whole number of blocks. The digest is A, B, C, D, each
// written low-order byte first.
#include "codec/md5.h"

#include <string.h>

// T[i], the integer part of 4294967296 * abs(sin(i + 1)), i in radians.
static const uint32_t md5_t[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

static inline uint32_t md5_rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The four boolean functions. F = (b & c) | (~b & d) chooses c or d by b,
// written with one operation less. The two halves of G = (b & d) | (c & ~d)
// never share a bit, so G is also their sum; added one after the other, the
// half without b (the word just computed) need not wait for it.
#define MD5_F(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define MD5_G(b, c, d) (((c) & ~(d)) + ((b) & (d)))
#define MD5_H(b, c, d) ((b) ^ (c) ^ (d))
#define MD5_I(b, c, d) ((c) ^ ((b) | ~(d)))

// One step: a = b + ((a + f(b, c, d) + x[k] + T[i]) <<< s). The four state
// words take turns being a, so the steps are written out with the roles
// rotated rather than moving the words.
#define MD5_STEP(f, a, b, c, d, k, i, s)           \
    do {                                           \
        (a) += x[k] + md5_t[i] + f((b), (c), (d)); \
        (a) = (b) + md5_rotl((a), (s));            \
    } while (0)

static void md5_block(uint32_t st[4], const unsigned char *p) {
    uint32_t x[16];
    for (int i = 0; i < 16; i++)
        x[i] = (uint32_t)p[4 * i] | (uint32_t)p[4 * i + 1] << 8 | (uint32_t)p[4 * i + 2] << 16 |
            (uint32_t)p[4 * i + 3] << 24;
    uint32_t a = st[0], b = st[1], c = st[2], d = st[3];

    // Round 1: F, the words in order, rotations 7, 12, 17, 22.
#pragma GCC unroll 4
    for (int i = 0; i < 16; i += 4) {
        MD5_STEP(MD5_F, a, b, c, d, i, i, 7);
        MD5_STEP(MD5_F, d, a, b, c, i + 1, i + 1, 12);
        MD5_STEP(MD5_F, c, d, a, b, i + 2, i + 2, 17);
        MD5_STEP(MD5_F, b, c, d, a, i + 3, i + 3, 22);
    }
    // Round 2: G, word 5i + 1 of step i, rotations 5, 9, 14, 20.
#pragma GCC unroll 4
    for (int i = 16; i < 32; i += 4) {
        MD5_STEP(MD5_G, a, b, c, d, (5 * i + 1) & 15, i, 5);
        MD5_STEP(MD5_G, d, a, b, c, (5 * i + 6) & 15, i + 1, 9);
        MD5_STEP(MD5_G, c, d, a, b, (5 * i + 11) & 15, i + 2, 14);
        MD5_STEP(MD5_G, b, c, d, a, (5 * i + 16) & 15, i + 3, 20);
    }
    // Round 3: H, word 3i + 5, rotations 4, 11, 16, 23.
#pragma GCC unroll 4
    for (int i = 32; i < 48; i += 4) {
        MD5_STEP(MD5_H, a, b, c, d, (3 * i + 5) & 15, i, 4);
        MD5_STEP(MD5_H, d, a, b, c, (3 * i + 8) & 15, i + 1, 11);
        MD5_STEP(MD5_H, c, d, a, b, (3 * i + 11) & 15, i + 2, 16);
        MD5_STEP(MD5_H, b, c, d, a, (3 * i + 14) & 15, i + 3, 23);
    }
    // Round 4: I, word 7i, rotations 6, 10, 15, 21.
#pragma GCC unroll 4
    for (int i = 48; i < 64; i += 4) {
        MD5_STEP(MD5_I, a, b, c, d, (7 * i) & 15, i, 6);
        MD5_STEP(MD5_I, d, a, b, c, (7 * i + 7) & 15, i + 1, 10);
        MD5_STEP(MD5_I, c, d, a, b, (7 * i + 14) & 15, i + 2, 15);
        MD5_STEP(MD5_I, b, c, d, a, (7 * i + 21) & 15, i + 3, 21);
    }
    st[0] += a;
    st[1] += b;
    st[2] += c;
    st[3] += d;
}

void md5_init(Md5 *m) {
    m->st[0] = 0x67452301;
    m->st[1] = 0xefcdab89;
    m->st[2] = 0x98badcfe;
    m->st[3] = 0x10325476;
    m->len = 0;
}

void md5_update(Md5 *m, const unsigned char *data, uint64_t len) {
    uint64_t held = m->len & 63;
    m->len += len;
    if (held) {
        uint64_t take = 64 - held < len ? 64 - held : len;
        memcpy(m->block + held, data, (size_t)take);
        data += take;
        len -= take;
        if (held + take < 64) return;
        md5_block(m->st, m->block);
    }
    for (; len >= 64; len -= 64, data += 64) md5_block(m->st, data);
    if (len) memcpy(m->block, data, (size_t)len);
}

void md5_final(Md5 *m, unsigned char out[16]) {
    // The 0x80 byte, the zero fill and the bit length complete the last
    // block, or take one more when fewer than 9 bytes are left in it.
    uint64_t bits = m->len << 3;  // the length in bits, modulo 2^64
    unsigned char pad[72];
    memset(pad, 0, sizeof pad);
    pad[0] = 0x80;
    uint64_t held = m->len & 63;
    uint64_t fill = held < 56 ? 56 - held : 120 - held;
    for (int i = 0; i < 8; i++) pad[fill + i] = (unsigned char)(bits >> (8 * i));
    md5_update(m, pad, fill + 8);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) out[4 * i + j] = (unsigned char)(m->st[i] >> (8 * j));
}

void md5_digest(const unsigned char *data, uint64_t len, unsigned char out[16]) {
    Md5 m;
    md5_init(&m);
    md5_update(&m, data, len);
    md5_final(&m, out);
}
