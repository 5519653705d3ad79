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

// Left rotations: four per round, used in turn by the round's steps.
static const int md5_s[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

static uint32_t md5_rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

static void md5_block(uint32_t st[4], const unsigned char *p) {
    uint32_t x[16];
    for (int i = 0; i < 16; i++)
        x[i] = (uint32_t)p[4 * i] | (uint32_t)p[4 * i + 1] << 8 | (uint32_t)p[4 * i + 2] << 16 |
            (uint32_t)p[4 * i + 3] << 24;
    uint32_t a = st[0], b = st[1], c = st[2], d = st[3];
    for (int i = 0; i < 64; i++) {
        uint32_t f;
        int k;  // which word step i takes
        switch (i >> 4) {
            case 0:
                f = (b & c) | (~b & d);
                k = i;
                break;  // F, words in order
            case 1:
                f = (b & d) | (c & ~d);
                k = (5 * i + 1) & 15;
                break;  // G
            case 2:
                f = b ^ c ^ d;
                k = (3 * i + 5) & 15;
                break;  // H
            default:
                f = c ^ (b | ~d);
                k = (7 * i) & 15;
                break;  // I
        }
        uint32_t t = d;
        d = c;
        c = b;
        b = b + md5_rotl(a + f + md5_t[i] + x[k], md5_s[i >> 4][i & 3]);
        a = t;
    }
    st[0] += a;
    st[1] += b;
    st[2] += c;
    st[3] += d;
}

void md5_digest(const unsigned char *data, uint64_t len, unsigned char out[16]) {
    uint32_t st[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    uint64_t done = 0;
    for (; len - done >= 64; done += 64) md5_block(st, data + done);

    // The tail, the 0x80 byte, the zero fill and the bit length take one
    // block, or two when fewer than 9 bytes are left after the tail.
    unsigned char tail[128];
    uint64_t rest = len - done;
    memset(tail, 0, sizeof tail);
    if (rest) memcpy(tail, data + done, (size_t)rest);
    tail[rest] = 0x80;
    uint64_t tlen = rest < 56 ? 64 : 128;
    uint64_t bits = len << 3;  // the length in bits, modulo 2^64
    for (int i = 0; i < 8; i++) tail[tlen - 8 + i] = (unsigned char)(bits >> (8 * i));
    md5_block(st, tail);
    if (tlen == 128) md5_block(st, tail + 64);

    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) out[4 * i + j] = (unsigned char)(st[i] >> (8 * j));
}
