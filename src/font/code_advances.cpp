// Which glyph of an embedded program a simple font's code shows (ISO
// 32000-1 9.6.6): a Type 1 or CFF program's glyph of the name the font's
// encoding gives the code (a CFF program's own encoding where the font
// names none); a TrueType program's glyph by its cmap: for a symbolic font
// the code itself in the (3,0) or (1,0) subtable, otherwise the character
// of the code's name in the (3,1) subtable, else the code in the (1,0)
// subtable, else the glyph of that name in 'post'. An OpenType program with CFF
// outlines is read as CFF, falling back to its cmap. Glyph 0 is .notdef.
#include "font/code_advances.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "font/cff.h"
#include "font/cff_widths.h"
#include "font/ttf.h"

static void set_bit(unsigned char *bits, int c) {
    bits[c >> 3] = (unsigned char)(bits[c >> 3] | 1u << (c & 7));
}

static int has_bit(const unsigned char *bits, int c) { return bits[c >> 3] >> (c & 7) & 1; }

// The TrueType glyph a code shows, 0 for none. Readers differ where the
// font's flag and its cmap disagree (a symbolic font with a (3,1) subtable
// only, a nonsymbolic one with a (3,0) one): the glyph is the first that
// any of their ways finds, the font's own way first, so that a code is
// taken for .notdef only where no reader shows a glyph for it.
static uint32_t ttf_code_gid(const TtfFont *f, int symbolic, const CodeInfo &ci, int code) {
    int g = symbolic ? ttf_symbolic_code_to_gid(f, code) : -1;
    if (g <= 0 && ci.nuni == 1) g = ttf_cmap_gid(f, 3, 1, ci.uni[0]);
    if (g <= 0) g = ttf_cmap_gid(f, 1, 0, (uint32_t)code);
    if (g <= 0 && !symbolic) g = ttf_symbolic_code_to_gid(f, code);
    if (g <= 0) g = ttf_cmap_gid(f, 3, 1, (uint32_t)code);
    // 'post' last: its names are searched one by one.
    if (g <= 0 && ci.name.p) g = ttf_post_gid_by_name(f, ci.name.p, ci.name.len);
    return g > 0 && (uint32_t)g < f->num_glyphs ? (uint32_t)g : 0;
}

static int ttf_advances(const unsigned char *prog, uint64_t len, int symbolic,
                        const SimpleEncoding *enc, const unsigned char codes[32], float adv[256],
                        unsigned char notdef[32]) {
    TtfFont f;
    TtfInfo info;
    if (!ttf_open(prog, len, &f) || !ttf_info(&f, &info) || info.units_per_em == 0 ||
        !f.has[kTtfHmtx] || f.num_hmetrics == 0 || !f.has[kTtfLoca] || !f.has[kTtfGlyf])
        return 0;
    for (int c = 0; c < 256; c++) {
        if (!has_bit(codes, c)) continue;
        uint32_t g = ttf_code_gid(&f, symbolic, enc->code[c], c);
        if (g == 0) {
            set_bit(notdef, c);
            continue;
        }
        int a = ttf_advance(&f, g);
        if (a >= 0) adv[c] = (float)(a * 1000.0 / info.units_per_em);
    }
    return 1;
}

static uint32_t name_hash(const char *p, uint32_t n) {
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < n; i++) h = (h ^ (unsigned char)p[i]) * 16777619u;
    return h;
}

// The glyph of each code's name (-1: none), the program's charset read once:
// the names asked for in an open-addressing table of codes.
static int cff_gids_by_name(const CffFont *f, const SimpleEncoding *enc,
                            const unsigned char codes[32], int gid[256]) {
    int16_t slot[512];
    for (int i = 0; i < 512; i++) slot[i] = -1;
    for (int c = 0; c < 256; c++) {
        gid[c] = -1;
        const GlyphName &n = enc->code[c].name;
        if (!has_bit(codes, c) || !n.p) continue;
        uint32_t h = name_hash(n.p, n.len) & 511;
        while (slot[h] >= 0) h = (h + 1) & 511;
        slot[h] = (int16_t)c;
    }
    int32_t *sids = (int32_t *)malloc((size_t)f->num_glyphs * sizeof *sids);
    if (!sids) return 0;
    cff_glyph_sids(f, sids);
    for (uint32_t g = 1; g < f->num_glyphs; g++) {
        GlyphName gn = cff_sid_name(f, sids[g]);
        if (!gn.p) continue;
        for (uint32_t h = name_hash(gn.p, gn.len) & 511; slot[h] >= 0; h = (h + 1) & 511) {
            const GlyphName &n = enc->code[slot[h]].name;
            // The first glyph of a name counts.
            if (gid[slot[h]] < 0 && n.len == gn.len && memcmp(n.p, gn.p, n.len) == 0)
                gid[slot[h]] = (int)g;
        }
    }
    free(sids);
    return 1;
}

static int cff_code_advances(const unsigned char *prog, uint64_t len, const SimpleEncoding *enc,
                             const uint16_t *builtin_gids, const unsigned char codes[32],
                             float adv[256], unsigned char notdef[32]) {
    CffFont f;
    if (!cff_open(prog, len, &f) || f.cid_keyed || f.num_glyphs == 0) return 0;
    TtfFont t;
    int otf = len >= 4 && memcmp(prog, "OTTO", 4) == 0 && ttf_open(prog, len, &t);
    int by_name[256];
    if (!cff_gids_by_name(&f, enc, codes, by_name)) return 0;
    uint32_t gids[256];
    int code_of[256];
    uint32_t n = 0;
    for (int c = 0; c < 256; c++) {
        if (!has_bit(codes, c)) continue;
        const CodeInfo &ci = enc->code[c];
        int g = by_name[c];
        if (g <= 0 && builtin_gids) g = builtin_gids[c];
        if (g <= 0 && otf && ci.nuni == 1) g = ttf_cmap_gid(&t, 3, 1, ci.uni[0]);
        if (g <= 0 || (uint32_t)g >= f.num_glyphs) {
            set_bit(notdef, c);
            continue;
        }
        gids[n] = (uint32_t)g;
        code_of[n++] = c;
    }
    double a[256];
    uint32_t upem = 1000;
    if (n == 0) return 1;
    if (cff_advances(prog, len, gids, n, a, &upem) < 0 || upem == 0) return 0;
    for (uint32_t i = 0; i < n; i++)
        if (!isnan(a[i])) adv[code_of[i]] = (float)(a[i] * 1000.0 / upem);
    return 1;
}

static int type1_code_advances(const unsigned char *prog, uint64_t len, const SimpleEncoding *enc,
                               const unsigned char codes[32], float adv[256],
                               unsigned char notdef[32]) {
    GlyphName names[256];
    for (int c = 0; c < 256; c++) names[c] = has_bit(codes, c) ? enc->code[c].name : GlyphName{};
    double a[256];
    unsigned char present[256];
    uint32_t upem = 1000;
    if (type1_advances(prog, len, names, 256, a, &upem, present) < 0 || upem == 0) return 0;
    for (int c = 0; c < 256; c++) {
        if (!has_bit(codes, c)) continue;
        // No charstring of the name: .notdef. A charstring whose width
        // cannot be read still draws its glyph; its advance stays unknown.
        if (!names[c].p || !present[c])
            set_bit(notdef, c);
        else if (!isnan(a[c]))
            adv[c] = (float)(a[c] * 1000.0 / upem);
    }
    return 1;
}

int program_code_advances(int kind, int symbolic, const unsigned char *prog, uint64_t len,
                          const SimpleEncoding *enc, const uint16_t *builtin_gids,
                          const unsigned char codes[32], float adv[256],
                          unsigned char notdef[32]) {
    for (int c = 0; c < 256; c++) adv[c] = NAN;
    memset(notdef, 0, 32);
    if (!prog || len == 0) return 0;
    if (kind == kProgType1) return type1_code_advances(prog, len, enc, codes, adv, notdef);
    CffFont f;
    if (kind == kProgCff && cff_open(prog, len, &f))
        return cff_code_advances(prog, len, enc, builtin_gids, codes, adv, notdef);
    return ttf_advances(prog, len, symbolic, enc, codes, adv, notdef);
}
