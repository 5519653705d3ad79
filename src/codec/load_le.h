// Eight bytes read as a little-endian number, whatever the processor's
// order (what the bit readers and the file digest take words as).
#pragma once
#include <stdint.h>
#include <string.h>

inline uint64_t load_le64(const unsigned char *p) {
    uint64_t v;
    memcpy(&v, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}
