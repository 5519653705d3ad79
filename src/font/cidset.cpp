// A CIDFontType2 font selects glyph CIDToGIDMap[cid] for a CID (glyph cid
// itself under /Identity, which a missing /CIDToGIDMap also means); its
// CIDSet lists the CIDs whose glyph the program holds.
#include "font/cidset.h"

#include <string.h>

static inline int bit(const unsigned char *b, uint32_t i) { return b[i >> 3] >> (i & 7) & 1; }

int cidset_from_gids(const unsigned char *map, uint64_t map_len, const unsigned char gids[8192],
                     unsigned char cids[8192]) {
    memset(cids, 0, 8192);
    uint64_t n = map ? map_len / 2 : 65536;
    if (n > 65536) n = 65536;
    int count = 0;
    for (uint32_t c = 0; c < n; c++) {
        uint32_t g = map ? (uint32_t)map[2 * c] << 8 | map[2 * c + 1] : c;
        // Under a map, a CID that maps to glyph 0 shows .notdef: not held.
        if ((map && g == 0 && c != 0) || !bit(gids, g)) continue;
        cids[c >> 3] |= (unsigned char)(1u << (c & 7));
        count++;
    }
    return count;
}
