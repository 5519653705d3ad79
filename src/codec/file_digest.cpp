// Four 64-bit lanes, each taking every fourth word of the input through a
// multiply-rotate-multiply round, so that the lanes' multiplies run side by
// side; the lanes are then folded with the length into two halves, each
// mixed until every bit of it depends on every bit of the fold. The
// constants are odd 64-bit numbers with well-spread bits (as xxHash uses).
#include "codec/file_digest.h"
#include "codec/load_le.h"

#include <string.h>

static const uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full,
                      kP3 = 0x165667B19E3779F9ull, kP4 = 0x85EBCA77C2B2AE63ull;

static inline uint64_t rotl(uint64_t x, int r) { return x << r | x >> (64 - r); }

static inline uint64_t mix_in(uint64_t acc, uint64_t word) {
    acc += word * kP2;
    acc = rotl(acc, 31);
    return acc * kP1;
}

static inline uint64_t avalanche(uint64_t h) {
    h ^= h >> 33;
    h *= kP2;
    h ^= h >> 29;
    h *= kP3;
    h ^= h >> 32;
    return h;
}

static void put64(unsigned char *out, uint64_t v) {
    for (int i = 7; i >= 0; i--, v >>= 8) out[i] = (unsigned char)v;
}

void file_digest(const unsigned char *p, uint64_t n, uint64_t seed, unsigned char out[16]) {
    uint64_t v0 = seed + kP1 + kP2, v1 = seed + kP2, v2 = seed, v3 = seed - kP1;
    uint64_t i = 0;
    for (; i + 32 <= n; i += 32) {
        v0 = mix_in(v0, load_le64(p + i));
        v1 = mix_in(v1, load_le64(p + i + 8));
        v2 = mix_in(v2, load_le64(p + i + 16));
        v3 = mix_in(v3, load_le64(p + i + 24));
    }
    // The last bytes, padded with zeros: the length, folded in below, tells
    // a zero of the input from one of the padding.
    unsigned char tail[32] = {0};
    if (n > i) memcpy(tail, p + i, (size_t)(n - i));
    v0 = mix_in(v0, load_le64(tail));
    v1 = mix_in(v1, load_le64(tail + 8));
    v2 = mix_in(v2, load_le64(tail + 16));
    v3 = mix_in(v3, load_le64(tail + 24));
    const uint64_t fold = (rotl(v0, 1) + rotl(v1, 7) + rotl(v2, 12) + rotl(v3, 18)) ^ (n * kP4);
    put64(out, avalanche(fold ^ seed));
    put64(out + 8, avalanche(mix_in(fold + kP4, v0 ^ v1 ^ v2 ^ v3)));
}
