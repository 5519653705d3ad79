// TrueType outlines: 'loca' holds numGlyphs + 1 offsets into 'glyf' (head's
// indexToLocFormat: 0 for 16-bit offsets divided by 2, 1 for 32-bit ones);
// glyph g is [loca[g], loca[g + 1]), empty when both are equal. A glyph
// whose numberOfContours (its first int16) is negative is a composite: from
// byte 10 on, components of flags (uint16), glyphIndex (uint16), two
// arguments (words if flags & 0x0001, else bytes) and a scale (2 bytes if
// flags & 0x0008, 4 if & 0x0040, 8 if & 0x0080), while flags & 0x0020 says
// another follows. A subset's composite glyphs need their components, which
// may be composites in turn.
//
// Hinting: a simple glyph holds instructionLength (uint16) and its
// instructions right after its endPtsOfContours; a composite's
// instructions follow its last component when a component's flags have
// WE_HAVE_INSTRUCTIONS (0x0100). They call into 'fpgm', start from 'prep'
// and read 'cvt '.
#include <stdlib.h>
#include <string.h>

#include "font/subset.h"
#include "font/ttf.h"

namespace {

uint32_t rd16(const unsigned char *p) { return (uint32_t)p[0] << 8 | p[1]; }
uint32_t rd32(const unsigned char *p) { return rd16(p) << 16 | rd16(p + 2); }

struct Outlines {
    const unsigned char *loca, *glyf;
    uint32_t loca_len, glyf_len, num_glyphs;
    int long_loca;
};

int glyph_range(const Outlines *o, uint32_t g, uint32_t *b, uint32_t *e) {
    if (g >= o->num_glyphs) return 0;
    uint64_t need = (uint64_t)(g + 2) * (o->long_loca ? 4 : 2);
    if (need > o->loca_len) return 0;
    if (o->long_loca) {
        *b = rd32(o->loca + 4 * g);
        *e = rd32(o->loca + 4 * g + 4);
    } else {
        *b = rd16(o->loca + 2 * g) * 2;
        *e = rd16(o->loca + 2 * g + 2) * 2;
    }
    return *b <= *e && *e <= o->glyf_len;
}

// The bytes of a composite's component with these flags: flags, glyphIndex,
// its two arguments and its scale.
uint32_t component_size(uint32_t flags) {
    return 4 + (flags & 0x0001 ? 4 : 2) +
        (flags & 0x0008 ? 2 : flags & 0x0040 ? 4 : flags & 0x0080 ? 8 : 0);
}

int marked(const unsigned char *bits, uint32_t g) { return bits[g >> 3] >> (g & 7) & 1; }

// Marks g and, through a worklist, the components of every composite it
// reaches.
void mark_closure(const Outlines *o, unsigned char *bits, uint16_t *work, uint32_t g) {
    if (marked(bits, g)) return;
    bits[g >> 3] |= (unsigned char)(1u << (g & 7));
    uint32_t n = 0;
    work[n++] = (uint16_t)g;
    while (n) {
        uint32_t b, e, cur = work[--n];
        if (!glyph_range(o, cur, &b, &e) || e - b < 10) continue;
        const unsigned char *p = o->glyf + b;
        if (!(p[0] & 0x80)) continue;  // numberOfContours >= 0: a simple glyph
        uint32_t at = 10;
        for (;;) {
            if (at + 4 > e - b) break;
            uint32_t flags = rd16(p + at), comp = rd16(p + at + 2);
            if (comp < o->num_glyphs && !marked(bits, comp)) {
                bits[comp >> 3] |= (unsigned char)(1u << (comp & 7));
                work[n++] = (uint16_t)comp;
            }
            at += component_size(flags);
            if (!(flags & 0x0020)) break;
        }
    }
}

int table(const unsigned char *font, uint64_t len, const char *tag, const unsigned char **p,
          uint32_t *n) {
    uint32_t off;
    if (!ttf_find_table(font, len, tag, &off, n)) return 0;
    *p = font + off;
    return 1;
}

const char *const kept_tables[] = {"OS/2", "cmap", "cvt ", "fpgm", "glyf", "head", "hhea",
                                   "hmtx", "loca", "maxp", "name", "post", "prep"};

int hinting_table(const char *tag) {
    return memcmp(tag, "cvt ", 4) == 0 || memcmp(tag, "fpgm", 4) == 0 ||
        memcmp(tag, "prep", 4) == 0;
}

// Glyph [p, p + n) appended to out without its instructions; 0 when its
// structure does not read, and then nothing is appended.
int put_unhinted(Buf *out, const unsigned char *p, uint32_t n) {
    if (n < 10) return 0;
    int16_t contours = (int16_t)rd16(p);
    if (contours >= 0) {
        uint64_t at = 10 + 2 * (uint64_t)contours;
        if (at + 2 > n) return 0;
        uint64_t il = rd16(p + at);
        if (at + 2 + il > n) return 0;
        // The points' flags and coordinates, up to their end (a producer's
        // padding after them is left out): a flag's bit 3 repeats it by the
        // next byte; x takes 1 byte (bit 1), none (bit 4, same as before) or
        // 2; y likewise with bits 2 and 5.
        uint64_t points = contours ? rd16(p + at - 2) + 1 : 0, q = at + 2 + il, xs = 0, ys = 0;
        for (uint64_t k = 0; k < points;) {
            if (q >= n) return 0;
            unsigned f = p[q++], times = 1;
            if (f & 8) {
                if (q >= n) return 0;
                times += p[q++];
            }
            xs += times * (f & 2 ? 1 : f & 16 ? 0 : 2);
            ys += times * (f & 4 ? 1 : f & 32 ? 0 : 2);
            k += times;
        }
        if (q + xs + ys > n) return 0;
        buf_bytes(out, p, at);
        buf_bytes(out, "\0\0", 2);
        buf_bytes(out, p + at + 2 + il, q + xs + ys - (at + 2 + il));
        return 1;
    }
    uint64_t start = out->len;
    buf_bytes(out, p, 10);
    uint32_t at = 10;
    for (;;) {
        if (at + 4 > n) break;
        uint32_t flags = rd16(p + at);
        uint32_t size = component_size(flags);
        if (at + size > n) break;
        unsigned char f[2] = {(unsigned char)((flags & ~0x0100u) >> 8), (unsigned char)flags};
        buf_bytes(out, f, 2);
        buf_bytes(out, p + at + 2, size - 2);
        at += size;
        if (!(flags & 0x0020)) return 1;
    }
    if (out->data) out->len = start;  // a component runs past the glyph
    return 0;
}

// 'post' version 3: the header of the original (italicAngle, underline,
// isFixedPitch), no glyph names, the memory hints zero.
void post_without_names(const unsigned char *post, uint32_t len, unsigned char out[32]) {
    memset(out, 0, 32);
    if (len >= 16) memcpy(out, post, 16);
    out[0] = 0;
    out[1] = 3;
    out[2] = out[3] = 0;
}

int subset_tables(const unsigned char *font, uint64_t len, const unsigned char keep[8192], Buf *out,
                  int for_cid) {
    Outlines o;
    const unsigned char *head, *maxp;
    uint32_t head_len, maxp_len;
    if (!font || len < 12 || !table(font, len, "head", &head, &head_len) || head_len < 54 ||
        !table(font, len, "maxp", &maxp, &maxp_len) || maxp_len < 6 ||
        !table(font, len, "loca", &o.loca, &o.loca_len) ||
        !table(font, len, "glyf", &o.glyf, &o.glyf_len))
        return -1;
    o.num_glyphs = rd16(maxp + 4);
    o.long_loca = rd16(head + 50) != 0;
    if (o.num_glyphs == 0 || (uint64_t)(o.num_glyphs + 1) * (o.long_loca ? 4 : 2) > o.loca_len)
        return -1;
    unsigned char *bits = (unsigned char *)calloc(8192, 1);
    uint16_t *work = (uint16_t *)malloc(sizeof(uint16_t) * o.num_glyphs);
    Buf glyf, loca;
    buf_init(&glyf);
    buf_init(&loca);
    int kept = -1;
    if (bits && work) {
        mark_closure(&o, bits, work, 0);
        for (uint32_t g = 1; g < o.num_glyphs; g++)
            if (marked(keep, g)) mark_closure(&o, bits, work, g);
        kept = 0;
        buf_reserve(&loca, (uint64_t)(o.num_glyphs + 1) * 4);
        for (uint32_t g = 0; g <= o.num_glyphs && kept >= 0; g++) {
            // Short offsets count 2-byte words: each glyph is kept to an even length.
            uint64_t at = glyf.len;
            unsigned char word[4] = {(unsigned char)(at >> 24), (unsigned char)(at >> 16),
                                     (unsigned char)(at >> 8), (unsigned char)at};
            if (!o.long_loca) {
                word[2] = (unsigned char)(at >> 9);
                word[3] = (unsigned char)(at >> 1);
            }
            buf_bytes(&loca, o.long_loca ? word : word + 2, o.long_loca ? 4 : 2);
            uint32_t b, e;
            if (g == o.num_glyphs || !marked(bits, g) || !glyph_range(&o, g, &b, &e)) continue;
            if (e > b) kept++;
            if (!for_cid || e == b || !put_unhinted(&glyf, o.glyf + b, e - b))
                buf_bytes(&glyf, o.glyf + b, e - b);
            if ((glyf.len - at) & 1) buf_bytes(&glyf, "", 1);
            if (!glyf.data || (!o.long_loca && glyf.len > 0x1FFFE)) kept = -1;
        }
        if (!loca.data) kept = -1;
    }
    SfntTable t[sizeof kept_tables / sizeof kept_tables[0]];
    uint32_t n = 0;
    unsigned char post3[32];
    for (const char *tag : kept_tables) {
        const unsigned char *p;
        uint32_t l;
        if (!table(font, len, tag, &p, &l)) continue;
        if (for_cid &&
            (memcmp(tag, "cmap", 4) == 0 || memcmp(tag, "name", 4) == 0 || hinting_table(tag)))
            continue;
        memcpy(t[n].tag, tag, 4);
        t[n].data = p;
        t[n].len = l;
        if (for_cid && memcmp(tag, "post", 4) == 0) {
            post_without_names(p, l, post3);
            t[n].data = post3;
            t[n].len = 32;
        } else if (memcmp(tag, "glyf", 4) == 0) {
            t[n].data = glyf.data ? glyf.data : (const unsigned char *)"";
            t[n].len = (uint32_t)glyf.len;
        } else if (memcmp(tag, "loca", 4) == 0) {
            t[n].data = loca.data;
            t[n].len = (uint32_t)loca.len;
        }
        n++;
    }
    if (kept >= 0 && !sfnt_write(rd32(font), t, n, out)) kept = -1;
    buf_free(&glyf);
    buf_free(&loca);
    free(bits);
    free(work);
    return kept;
}

}  // namespace

int ttf_subset(const unsigned char *font, uint64_t len, const unsigned char keep[8192], Buf *out) {
    return subset_tables(font, len, keep, out, 0);
}

int ttf_subset_cid(const unsigned char *font, uint64_t len, const unsigned char keep[8192],
                   Buf *out) {
    return subset_tables(font, len, keep, out, 1);
}
