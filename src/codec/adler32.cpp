// The checksum that ends a zlib stream, for the encoder and the copy checks.
#include "codec/deflate.h"

// Adler-32 (RFC 1950): a is 1 plus the sum of the bytes, b the sum of the
// successive values of a, both modulo 65,521. 5,552 bytes is the longest run
// after which the sums still fit in 32 bits without reduction.
uint32_t qv_adler32(const unsigned char *p, uint64_t len) { return qv_adler32_update(1, p, len); }

// Sixteen bytes at a time, b gains sixteen times a plus each byte weighted
// by how many of the sixteen sums it is in (16 for the first, 1 for the
// last): the same sums without the chain of one addition per byte. The sums
// at the end of each run are those of the byte at a time, so the bound of
// 5,552 holds.
uint32_t qv_adler32_update(uint32_t adler, const unsigned char *p, uint64_t len) {
    uint32_t a = adler & 0xFFFF, b = adler >> 16;
    while (len) {
        uint32_t run = len < 5552 ? (uint32_t)len : 5552;
        len -= run;
        for (; run >= 16; run -= 16, p += 16) {
            uint32_t sum = 0, weighted = 0;
            for (int i = 0; i < 16; i++) {
                sum += p[i];
                weighted += (uint32_t)(16 - i) * p[i];
            }
            b += 16 * a + weighted;
            a += sum;
        }
        while (run--) {
            a += *p++;
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return b << 16 | a;
}
