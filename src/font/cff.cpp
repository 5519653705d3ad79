// The Compact Font Format (Adobe Technical Note #5176). A CFF program is a
// header (major, minor, header size, offset size), then the Name INDEX, the
// Top DICT INDEX, the String INDEX and the Global Subr INDEX. An INDEX is a
// count (card16), an offset size (1-4), count + 1 offsets counted from 1, and
// the data. The Top DICT is a sequence of operands (numbers) followed by
// operators; the ones read here are charset (15), Encoding (16), CharStrings
// (17) and ROS (12 30, which makes a font CID-keyed). Glyphs are numbered by
// their CharStrings entry; the charset gives each glyph but glyph 0 a SID (a
// CID in a CID-keyed font), the encoding gives codes to glyphs. SIDs below 391
// are the standard strings, the others entries of the String INDEX. Every
// read is checked against the bounds of the data.
#include "font/cff.h"

#include <stdlib.h>
#include <string.h>

#include "data/glyph_tables.h"
#include "font/ttf.h"

#define CFF_STD_STRINGS 391

namespace {

uint32_t rd16(const unsigned char *p) { return (uint32_t)p[0] << 8 | p[1]; }

uint64_t rd_off(const unsigned char *p, uint32_t size) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < size; i++) v = v << 8 | p[i];
    return v;
}

// The SID of a standard string's name id, -1 when it is none.
int std_sid_of_id(uint16_t id) {
    for (int s = 0; s < CFF_STD_STRINGS; s++)
        if (g_cff_std_strings[s] == id) return s;
    return -1;
}

// Walks the charset: (gid, sid) for glyphs 1 .. num_glyphs - 1.
struct CharsetWalk {
    const CffFont *f;
    int format;  // 0, 1, 2 as in the data; 10, 11, 12 for the predefined charsets 0, 1, 2
    uint64_t pos;
    uint32_t gid;
    uint32_t sid, left;  // the current range (formats 1 and 2)
};

int walk_begin(const CffFont *f, CharsetWalk *w) {
    memset(w, 0, sizeof *w);
    w->f = f;
    w->gid = 1;
    if (f->charset <= 2) {
        w->format = 10 + (int)f->charset;
        return 1;
    }
    if (f->charset >= f->len) return 0;
    w->format = f->data[f->charset];
    w->pos = f->charset + 1;
    return w->format <= 2;
}

int walk_next(CharsetWalk *w, uint32_t *gid, uint32_t *sid) {
    const CffFont *f = w->f;
    if (w->gid >= f->num_glyphs) return 0;
    uint32_t g = w->gid;
    switch (w->format) {
        case 10:  // ISOAdobe: glyph i has SID i
            if (g >= 229) return 0;
            *sid = g;
            break;
        case 11:
        case 12: {
            uint32_t n =
                w->format == 11 ? g_cff_expert_charset_count : g_cff_expert_subset_charset_count;
            const uint16_t *t =
                w->format == 11 ? g_cff_expert_charset : g_cff_expert_subset_charset;
            if (g >= n) return 0;
            int s = std_sid_of_id(t[g]);
            if (s < 0) return 0;
            *sid = (uint32_t)s;
            break;
        }
        case 0:
            if (w->pos + 2 > f->len) return 0;
            *sid = rd16(f->data + w->pos);
            w->pos += 2;
            break;
        default: {  // 1 and 2: ranges (first SID, count of the ones after it)
            if (w->left == 0) {
                uint32_t nl = w->format == 1 ? 1 : 2;
                if (w->pos + 2 + nl > f->len) return 0;
                w->sid = rd16(f->data + w->pos);
                w->left = (nl == 1 ? f->data[w->pos + 2] : rd16(f->data + w->pos + 2)) + 1;
                w->pos += 2 + nl;
            }
            *sid = w->sid++;
            w->left--;
            break;
        }
    }
    *gid = g;
    w->gid++;
    return 1;
}

int gid_of_sid(const CffFont *f, uint32_t sid) {
    CharsetWalk w;
    uint32_t g, s;
    if (!walk_begin(f, &w)) return -1;
    while (walk_next(&w, &g, &s))
        if (s == sid) return (int)g;
    return -1;
}

void assign(uint16_t gids[256], const CffFont *f, uint32_t code, uint32_t gid, int *count) {
    if (code > 255 || gid == 0 || gid >= f->num_glyphs || gids[code]) return;
    gids[code] = (uint16_t)gid;
    (*count)++;
}

// Names for the codes that have glyphs: one walk of the charset, against the
// codes in the order of their glyphs.
void fill_names(const CffFont *f, const uint16_t gids[256], GlyphName names[256]) {
    uint8_t order[256];
    int n = 0;
    for (int c = 0; c < 256; c++) {
        if (!gids[c]) continue;
        int i = n++;
        while (i > 0 && gids[order[i - 1]] > gids[c]) {
            order[i] = order[i - 1];
            i--;
        }
        order[i] = (uint8_t)c;
    }
    CharsetWalk w;
    uint32_t g, s;
    if (n == 0 || !walk_begin(f, &w)) return;
    int k = 0;
    while (k < n && walk_next(&w, &g, &s)) {
        while (k < n && gids[order[k]] < g) k++;
        while (k < n && gids[order[k]] == g) names[order[k++]] = cff_sid_name(f, (int)s);
    }
}

}  // namespace

int cff_index_at(const unsigned char *d, uint64_t len, uint64_t at, CffIndex *x) {
    memset(x, 0, sizeof *x);
    if (at + 2 > len) return 0;
    x->count = rd16(d + at);
    if (x->count == 0) {
        x->end = at + 2;
        return 1;
    }
    if (at + 3 > len) return 0;
    x->off_size = d[at + 2];
    if (x->off_size < 1 || x->off_size > 4) return 0;
    x->offsets = at + 3;
    uint64_t data = x->offsets + (uint64_t)(x->count + 1) * x->off_size;
    if (data > len) return 0;
    x->base = data - 1;
    uint64_t last = rd_off(d + x->offsets + (uint64_t)x->count * x->off_size, x->off_size);
    if (last < 1 || x->base + last > len) return 0;
    x->end = x->base + last;
    return 1;
}

int cff_index_item(const unsigned char *d, const CffIndex *x, uint32_t i, uint64_t *b,
                   uint64_t *e) {
    if (i >= x->count) return 0;
    uint64_t o1 = rd_off(d + x->offsets + (uint64_t)i * x->off_size, x->off_size);
    uint64_t o2 = rd_off(d + x->offsets + (uint64_t)(i + 1) * x->off_size, x->off_size);
    if (o1 < 1 || o2 < o1 || x->base + o2 > x->end) return 0;
    *b = x->base + o1;
    *e = x->base + o2;
    return 1;
}

int cff_open(const unsigned char *prog, uint64_t len, CffFont *f) {
    memset(f, 0, sizeof *f);
    if (!prog) return 0;
    if (len >= 12 && memcmp(prog, "OTTO", 4) == 0) {
        TtfFont otf;
        uint32_t tlen;
        ttf_open(prog, len, &otf);
        prog = ttf_table(&otf, kTtfCff, &tlen);
        if (!prog) return 0;
        len = tlen;
    }
    if (len < 4 || prog[0] != 1) return 0;  // major version 1
    const unsigned char *d = prog;
    CffIndex names, top, strings;
    if (!cff_index_at(d, len, d[2], &names) || names.count == 0) return 0;
    if (!cff_index_at(d, len, names.end, &top) || top.count == 0) return 0;
    if (!cff_index_at(d, len, top.end, &strings)) return 0;
    uint64_t tb, te;
    if (!cff_index_item(d, &top, 0, &tb, &te)) return 0;
    f->data = d;
    f->len = len;
    CffTop t;
    if (!cff_read_top(d + tb, te - tb, &t) || t.charstrings <= 0) return 0;
    f->charset = t.charset < 0 ? 0 : (uint64_t)t.charset;
    f->encoding = t.encoding < 0 ? 0 : (uint64_t)t.encoding;
    f->cid_keyed = t.cid;
    CffIndex cs;
    if (!cff_index_at(d, len, (uint64_t)t.charstrings, &cs) || cs.count == 0) return 0;
    f->num_glyphs = cs.count;
    f->strings = top.end;
    return 1;
}

int cff_glyph_sid(const CffFont *f, uint32_t gid) {
    if (!f->data || gid >= f->num_glyphs) return -1;
    if (gid == 0) return 0;
    CharsetWalk w;
    uint32_t g, s;
    if (!walk_begin(f, &w)) return -1;
    while (walk_next(&w, &g, &s))
        if (g == gid) return (int)s;
    return -1;
}

int cff_glyph_sids(const CffFont *f, int32_t *sids) {
    for (uint32_t g = 0; g < f->num_glyphs; g++) sids[g] = g == 0 ? 0 : -1;
    CharsetWalk w;
    uint32_t g, s;
    if (!f->data || !walk_begin(f, &w)) return 0;
    while (walk_next(&w, &g, &s))
        if (g < f->num_glyphs && sids[g] < 0) sids[g] = (int32_t)s;
    return 1;
}

int cff_named_sids(const CffFont *f, int32_t *sids) {
    if (!cff_glyph_sids(f, sids)) return 0;
    // Only a charset of format 0 can be written again in place.
    int format0 = f->charset > 2 && f->charset < f->len && f->data[f->charset] == 0;
    int spare = 379;  // "001.000" .. "Semibold": strings no encoding names
    int mended = 0;
    for (uint32_t g = 1; g < f->num_glyphs; g++) {
        if (cff_sid_name(f, sids[g]).p) continue;
        if (!format0) return 0;
        for (;; spare++) {
            if (spare > 390) return 0;
            uint32_t k = 1;
            while (k < f->num_glyphs && sids[k] != spare) k++;
            if (k == f->num_glyphs) break;
        }
        sids[g] = spare++;
        mended++;
    }
    return 1 + mended;
}

int cff_mend_charset(unsigned char *prog, uint64_t len) {
    CffFont f;
    if (!cff_open(prog, len, &f) || f.cid_keyed || f.charset <= 2 || f.num_glyphs < 2) return 0;
    unsigned char *d = (unsigned char *)f.data;  // within prog
    uint64_t at = f.charset;
    if (at + 1 + 2 * (uint64_t)(f.num_glyphs - 1) > f.len || d[at] != 0) return 0;
    int32_t *sids = (int32_t *)malloc((size_t)f.num_glyphs * sizeof *sids);
    if (!sids) return -1;
    int n = cff_named_sids(&f, sids) - 1;
    for (uint32_t g = 1; n > 0 && g < f.num_glyphs; g++) {
        uint64_t p = at + 1 + 2 * (uint64_t)(g - 1);
        d[p] = (unsigned char)(sids[g] >> 8);
        d[p + 1] = (unsigned char)sids[g];
    }
    free(sids);
    return n > 0 ? n : 0;
}

GlyphName cff_sid_name(const CffFont *f, int sid) {
    if (sid < 0) return {nullptr, 0};
    if (sid < CFF_STD_STRINGS) return glyph_name_of_id(g_cff_std_strings[sid]);
    CffIndex x;
    if (!f->data || !cff_index_at(f->data, f->len, f->strings, &x)) return {nullptr, 0};
    uint64_t b, e;
    if (!cff_index_item(f->data, &x, (uint32_t)(sid - CFF_STD_STRINGS), &b, &e) || e == b)
        return {nullptr, 0};
    return {(const char *)f->data + b, (uint32_t)(e - b)};
}

int cff_glyph_by_name(const CffFont *f, const char *name, uint32_t len) {
    if (!f->data || f->cid_keyed || !name) return -1;
    if (len == 7 && memcmp(name, ".notdef", 7) == 0) return 0;
    CharsetWalk w;
    uint32_t g, s;
    if (!walk_begin(f, &w)) return -1;
    while (walk_next(&w, &g, &s)) {
        GlyphName n = cff_sid_name(f, (int)s);
        if (n.p && n.len == len && memcmp(n.p, name, len) == 0) return (int)g;
    }
    return -1;
}

int cff_builtin_encoding(const CffFont *f, GlyphName names[256], uint16_t gids[256]) {
    for (int c = 0; c < 256; c++) {
        names[c] = {nullptr, 0};
        gids[c] = 0;
    }
    if (!f->data || f->cid_keyed) return -1;
    int count = 0;
    if (f->encoding <= 1) {
        // Standard or expert encoding: code -> SID, and the glyph whose
        // charset entry is that SID. One walk of the charset serves all codes.
        const uint16_t *t = f->encoding == 0 ? g_enc_standard : g_enc_cff_expert;
        int16_t first[CFF_STD_STRINGS], next[256];
        for (int s = 0; s < CFF_STD_STRINGS; s++) first[s] = -1;
        for (int c = 255; c >= 0; c--) {
            next[c] = -1;
            int s = t[c] == 0xFFFF ? -1 : std_sid_of_id(t[c]);
            if (s < 0) continue;
            next[c] = first[s];
            first[s] = (int16_t)c;
        }
        CharsetWalk w;
        uint32_t g, s;
        if (!walk_begin(f, &w)) return -1;
        while (walk_next(&w, &g, &s))
            if (s < CFF_STD_STRINGS)
                for (int c = first[s]; c >= 0; c = next[c]) assign(gids, f, c, g, &count);
        fill_names(f, gids, names);
        return count;
    }
    const unsigned char *d = f->data;
    uint64_t p = f->encoding;
    if (p + 2 > f->len) return -1;
    int format = d[p] & 0x7F, supplements = d[p] & 0x80;
    uint32_t n = d[p + 1];
    p += 2;
    if (format == 0) {  // one code for each glyph from 1 on
        if (p + n > f->len) return -1;
        for (uint32_t i = 0; i < n; i++) assign(gids, f, d[p + i], i + 1, &count);
        p += n;
    } else if (format == 1) {  // ranges of codes (first, count of the ones after it)
        if (p + 2 * (uint64_t)n > f->len) return -1;
        uint32_t gid = 1;
        for (uint32_t i = 0; i < n; i++) {
            uint32_t first = d[p + 2 * i], left = d[p + 2 * i + 1];
            for (uint32_t k = 0; k <= left; k++) assign(gids, f, first + k, gid++, &count);
        }
        p += 2 * (uint64_t)n;
    } else {
        return -1;
    }
    if (supplements) {  // further codes (code, SID) for glyphs that have one already
        uint32_t ns = p < f->len ? d[p++] : 0;
        for (uint32_t i = 0; i < ns && p + 3 <= f->len; i++, p += 3) {
            int g = gid_of_sid(f, rd16(d + p + 1));
            if (g > 0) assign(gids, f, d[p], (uint32_t)g, &count);
        }
    }
    fill_names(f, gids, names);
    return count;
}

int cff_cid_set(const CffFont *f, unsigned char bits[8192]) {
    memset(bits, 0, 8192);
    if (!f->data || !f->cid_keyed) return -1;
    bits[0] = 1;  // glyph 0 is CID 0
    int count = 1;
    CharsetWalk w;
    uint32_t g, cid;
    if (!walk_begin(f, &w)) return -1;
    while (walk_next(&w, &g, &cid)) {
        if (cid > 0xFFFF || bits[cid >> 3] & (1u << (cid & 7))) continue;
        bits[cid >> 3] |= (unsigned char)(1u << (cid & 7));
        count++;
    }
    return count;
}
