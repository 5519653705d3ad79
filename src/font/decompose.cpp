// Decompositions from UnicodeData.txt (field 5), generated at build time by
// data/decomp_gen.py: code points ascending, each with its tag and parts.
#include "font/decompose.h"

#include "data/glyph_tables.h"

int unicode_decompose(uint32_t cp, uint32_t out[DECOMP_MAX], int *tag) {
    uint32_t lo = 0, hi = g_decomp_count;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (g_decomp_cp[mid] < cp) {
            lo = mid + 1;
        } else if (g_decomp_cp[mid] > cp) {
            hi = mid;
        } else {
            uint32_t ref = g_decomp_ref[mid], n = ref & 7, off = ref >> 8;
            if (n > DECOMP_MAX) return 0;
            for (uint32_t i = 0; i < n; i++) out[i] = g_decomp_seq[off + i];
            if (tag) *tag = (int)(ref >> 3 & 31);
            return (int)n;
        }
    }
    return 0;
}
