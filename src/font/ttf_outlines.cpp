// Which glyphs of a TrueType program have outlines: 'loca' holds numGlyphs
// + 1 offsets into 'glyf' (16-bit halves of the offset when the
// indexToLocFormat of 'head', at byte 50, is 0; 32-bit offsets when it is 1),
// and glyph g has data exactly when offset g + 1 exceeds offset g. A glyph
// without data (a space) has no outline, but the program holds it all the
// same: only an entry that runs backwards or past 'glyf' holds no glyph.
#include <string.h>

#include "font/ttf.h"

static inline uint32_t rd16(const unsigned char *p) { return (uint32_t)p[0] << 8 | p[1]; }
static inline uint32_t rd32(const unsigned char *p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

static int glyphs_with(const TtfFont *f, int empty_too, unsigned char bits[8192]) {
    memset(bits, 0, 8192);
    uint32_t len, llen, glen;
    const unsigned char *head = ttf_table(f, kTtfHead, &len);
    if (!head || len < 54) return -1;
    uint32_t long_offsets = rd16(head + 50);
    if (long_offsets > 1) return -1;
    if (!ttf_table(f, kTtfMaxp, &len) || len < 6) return -1;
    uint32_t n = f->num_glyphs;
    const unsigned char *l = ttf_table(f, kTtfLoca, &llen);
    if (!l || !ttf_table(f, kTtfGlyf, &glen)) return -1;
    uint64_t step = long_offsets ? 4 : 2;
    if ((uint64_t)(n + 1) * step > llen) return -1;
    int count = 0;
    for (uint32_t g = 0; g < n; g++) {
        uint64_t a = long_offsets ? rd32(l + 4 * (uint64_t)g) : 2 * (uint64_t)rd16(l + 2 * g);
        uint64_t b =
            long_offsets ? rd32(l + 4 * (uint64_t)g + 4) : 2 * (uint64_t)rd16(l + 2 * g + 2);
        // An entry that points past 'glyf' holds no readable outline.
        if ((b > a || (empty_too && b == a)) && b <= glen) {
            bits[g >> 3] |= (unsigned char)(1u << (g & 7));
            count++;
        }
    }
    return count;
}

int ttf_outline_glyphs(const TtfFont *f, unsigned char bits[8192]) {
    return glyphs_with(f, 0, bits);
}

int ttf_held_glyphs(const TtfFont *f, unsigned char bits[8192]) { return glyphs_with(f, 1, bits); }
