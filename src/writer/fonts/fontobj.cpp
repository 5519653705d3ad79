// Each replacement face that the output shows as one composite font: a
// Type 0 font with the Identity-H encoding over a CIDFont descendant, so
// that a two-byte code in the content is the glyph index itself. Objects
// num..num + 5 of a face (F..F + 4 for the embedded font, its CIDSet apart):
//   num      Type 0 font          num + 1  CIDFontType2 (or CIDFontType0
//                                          for a CFF face), /W widths
//   num + 2  the program          num + 3  ToUnicode CMap
//   num + 4  font descriptor      num + 5  CIDSet (part 1)
// The widths and the ToUnicode map list exactly the glyphs that re-encoded
// text uses, and the program is the subset of those glyphs.
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/buf.h"
#include "base/error.h"
#include "base/numfmt.h"
#include "data/faces_data.h"
#include "font/faces.h"
#include "codec/deflate.h"
#include "font/fontinfo.h"
#include "font/showable.h"
#include "font/ttf.h"
#include "writer/fonts/face_program.h"
#include "writer/fonts/fontobj.h"

// The /W array as runs "first last width": a used glyph joins the open run
// only when it is the run's next glyph and as wide; a range written also
// covers the unused glyphs between a run and the next used glyph, which no
// text shows.
static void write_width_runs(Out *o, int face, const GlyphUse *u) {
    int open = 0;
    uint32_t s = 0, last = 0;
    int64_t w = 0;
    for (uint32_t j = 0; j < 65536; j++) {
        // Eight glyphs a byte, and most of the font's glyphs unused: a byte
        // of none is passed at once.
        if ((j & 7) == 0 && !u->used[j >> 3]) {
            j += 7;
            continue;
        }
        if (!glyph_use_has(u, j)) continue;
        int64_t wj = face_width(face, j);
        if (open && j == s + 1 && wj == w) {
            last = j;
            continue;
        }
        if (open) out_fmt(o, "%u %u %ld\n", s, j - 1, (long)w);
        open = 1;
        s = last = j;
        w = wj;
    }
    if (open) out_fmt(o, "%u %u %ld\n", s, last, (long)w);
}

// Appends to a scratch text and notes any byte lost when the buffer could
// not grow (a Buf that fails to grow drops its contents).
static void text_str(Buf *b, int *lost, const char *s) {
    uint64_t n = strlen(s), before = b->len;
    buf_bytes(b, s, n);
    if (!b->data || b->len != before + n) *lost = 1;
}

static void text_fmt(Buf *b, int *lost, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
static void text_fmt(Buf *b, int *lost, const char *fmt, ...) {
    char tmp[64];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(tmp, sizeof tmp, fmt, ap);
    va_end(ap);
    if (n < 0 || (size_t)n >= sizeof tmp) {
        *lost = 1;
        return;
    }
    text_str(b, lost, tmp);
}

// The character of a used glyph as UTF-16BE hex digits: a surrogate pair
// above the BMP; a glyph with no character recorded stands for its own
// index, as it always has.
static void utf16_hex(uint32_t u, char out[12]) {
    if (u >= 0x10000 && u <= 0x10FFFF) {
        uint32_t v = u - 0x10000;
        snprintf(out, 12, "%04X%04X", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
    } else {
        snprintf(out, 12, "%04X", u & 0xFFFFu);
    }
}

// ToUnicode CMap: one bfchar entry per used glyph, mapping the two-byte code
// (the glyph index under Identity-H) to the first character recorded for
// it, in sections of at most 100 entries (the CMap format's limit).
static void cmap_text(Buf *b, int *lost, const GlyphUse *use) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < 8192; i++) count += (uint32_t)__builtin_popcount(use->used[i]);
    text_str(b, lost,
             "/CIDInit /ProcSet findresource begin\n"
             "12 dict begin\n"
             "begincmap\n"
             "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
             "/CMapName /Adobe-Identity-UCS def\n"
             "/CMapType 2 def\n"
             "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    uint32_t left = count, in_section = 0;
    for (uint32_t g = 0; g < 65536 && left > 0; g++) {
        if (!glyph_use_has(use, g)) continue;
        if (in_section == 0) text_fmt(b, lost, "%u beginbfchar\n", left < 100 ? left : 100);
        uint32_t u = use->uni[g];
        // A ligature glyph reads back as its letters, as readers extract
        // the ligatures of the input fonts.
        uint32_t letters[3];
        int nl = ligature_letters(u, letters);
        char hex[40];
        if (nl > 0) {
            hex[0] = 0;
            for (int k = 0; k < nl; k++) utf16_hex(letters[k], hex + strlen(hex));
        } else {
            utf16_hex(u == 0 ? g : u, hex);
        }
        text_fmt(b, lost, "<%04X> <%s>\n", g, hex);
        left--;
        if (++in_section == 100 || left == 0) {
            text_str(b, lost, "endbfchar\n");
            in_section = 0;
        }
    }
    text_str(b, lost,
             "endcmap\n"
             "CMapName currentdict /CMap defineresource pop\n"
             "end\nend\n");
}

static int any_glyph_used(const GlyphUse *u) {
    for (int i = 0; i < 8192; i++)
        if (u->used[i]) return 1;
    return 0;
}

// A number of a descriptor, as PDF writes numbers.
static void out_num(Out *o, double v) {
    char t[64];
    fmt_f(t, v);
    out_str(o, t);
}

static int16_t rd_s16(const unsigned char *p) { return (int16_t)((uint16_t)(p[0] << 8 | p[1])); }

// A face's descriptor facts, in 1/1000 em: from 'head' (the bounding box),
// 'OS/2' (ascent and descent, the typographic ones, which are those of the
// standard fonts the faces match: Liberation Sans 728 and -210 against
// Helvetica's 718 and -207; else 'hhea''s; and the cap height), 'post'
// (italic angle),
// its style flags, and for StemV (which sfnt fonts do not state) 80 for a
// regular face, 140 for a bold one.
struct FaceFacts {
    int32_t flags;
    double bbox[4], ascent, descent, cap_height, italic_angle, stem_v;
};

static FaceFacts face_facts(int face) {
    const EmbeddedFont *e = face_font(face);
    double k = e->units_per_em > 0 ? 1000.0 / e->units_per_em : 1;
    FaceFacts f = {32, {-100, -200, 1100, 900}, 750, -250, 700, 0, 80};
    uint32_t len;
    const unsigned char *t = ttf_table(&e->ttf, kTtfHead, &len);
    if (t && len >= 44)
        for (int i = 0; i < 4; i++) f.bbox[i] = floor(rd_s16(t + 36 + 2 * i) * k + 0.5);
    t = ttf_table(&e->ttf, kTtfHhea, &len);
    if (t && len >= 8) {
        f.ascent = floor(rd_s16(t + 4) * k + 0.5);
        f.descent = floor(rd_s16(t + 6) * k + 0.5);
    }
    f.cap_height = f.ascent;
    uint32_t at = 0, olen = 0;
    if (ttf_find_table(e->ttf.data, e->ttf.len, "OS/2", &at, &olen) && olen >= 72) {
        const unsigned char *os2 = e->ttf.data + at;
        f.ascent = floor(rd_s16(os2 + 68) * k + 0.5);
        f.descent = floor(rd_s16(os2 + 70) * k + 0.5);
        f.cap_height = f.ascent;
        if (olen >= 90 && rd_s16(os2) >= 2) f.cap_height = floor(rd_s16(os2 + 88) * k + 0.5);
    }
    t = ttf_table(&e->ttf, kTtfPost, &len);
    if (t && len >= 8) f.italic_angle = rd_s16(t + 4) + (double)((uint32_t)t[6] << 8 | t[7]) / 65536;
    int style = face < FACE_SYMBOL ? face % 4 : 0;
    int family = face < FACE_SYMBOL ? face / 4 : -1;
    f.flags = face_uses_builtin_encoding(face) ? 4 : 32;
    if (family == 2) f.flags |= 1;
    if (family == 1) f.flags |= 2;
    if (style & 2) f.flags |= 64;
    if (style & 1) f.stem_v = 140;
    return f;
}

static void out_nums(Out *o, const double *v, int n) {
    for (int i = 0; i < n; i++) {
        if (i) out_str(o, " ");
        out_num(o, v[i]);
    }
}

// The descriptor of a face's font: its own metrics, or (m) those the input
// font states, with the face's symbolic or nonsymbolic flag.
static void write_descriptor(Out *o, int64_t num, int face, const char *name,
                             const FontMetrics *m, int64_t prog, int64_t cidset) {
    FaceFacts f = face_facts(face);
    if (m) {
        f.flags = (m->flags & (1 | 2 | 8 | 64 | 0x10000 | 0x20000 | 0x40000)) |
            (face_uses_builtin_encoding(face) ? 4 : 32);
        memcpy(f.bbox, m->bbox, sizeof f.bbox);
        f.italic_angle = m->italic_angle;
        f.ascent = m->ascent;
        f.descent = m->descent;
        f.cap_height = m->cap_height;
        f.stem_v = m->stem_v > 0 ? m->stem_v : 80;
    }
    out_begin_obj(o, num);
    out_fmt(o, "<< /Type /FontDescriptor /FontName /%s /Flags %d\n   /FontBBox [", name,
            (int)f.flags);
    out_nums(o, f.bbox, 4);
    out_str(o, "] /ItalicAngle ");
    out_num(o, f.italic_angle);
    out_str(o, "\n   /Ascent ");
    out_num(o, f.ascent);
    out_str(o, " /Descent ");
    out_num(o, f.descent);
    out_str(o, " /CapHeight ");
    out_num(o, f.cap_height);
    out_str(o, " /StemV ");
    out_num(o, f.stem_v);
    out_fmt(o, "\n   /%s %ld 0 R", face_program(face).cff ? "FontFile3" : "FontFile2", (long)prog);
    if (cidset > 0) out_fmt(o, " /CIDSet %ld 0 R", (long)cidset);
    out_str(o, " >>\nendobj\n");
}

// The Type 0 font num over the descendant num + 1, and that descendant
// with its descriptor and widths (w_obj, else written in place).
static void write_type0(Out *o, int64_t num, int face, const char *name, int64_t tounicode,
                        int64_t descriptor, int64_t w_obj, const GlyphUse *glyphs) {
    int cff = face_program(face).cff;
    out_begin_obj(o, num);
    out_fmt(o,
            "<< /Type /Font /Subtype /Type0 /BaseFont /%s\n   /Encoding /Identity-H "
            "/DescendantFonts [ %ld 0 R ]\n   /ToUnicode %ld 0 R >>\nendobj\n",
            name, (long)(num + 1), (long)tounicode);
    out_begin_obj(o, num + 1);
    out_fmt(o,
            "<< /Type /Font /Subtype /%s /BaseFont /%s /CIDSystemInfo << /Registry "
            "(Adobe) /Ordering (UCS) /Supplement 0 >> /FontDescriptor %ld 0 R ",
            cff ? "CIDFontType0" : "CIDFontType2", name, (long)descriptor);
    if (w_obj > 0) {
        out_fmt(o, "/W %ld 0 R ", (long)w_obj);
    } else if (any_glyph_used(glyphs)) {
        out_str(o, "/W [");
        write_width_runs(o, face, glyphs);
        out_str(o, "] ");
    }
    // PDF/A requires /CIDToGIDMap on a CIDFontType2 font; /Identity states
    // the glyph-index codes that the content rewriter writes.
    out_str(o, cff ? "/DW 500 >>\nendobj\n" : "/CIDToGIDMap /Identity /DW 500 >>\nendobj\n");
}

int write_face_objects(Out *o, int face, const FaceObjects *fo, const GlyphUse *glyphs) {
    // A face that no font shows (the embedded font where every font keeps
    // its own) has no object in the output: its numbers stay free.
    if (fo->num <= 0 || (!fo->named && fo->w_obj <= 0)) return 0;
    unsigned char keep[8192];
    face_keep(glyphs, keep);
    char name[96];
    face_subset_name(face, keep, name);
    int64_t num = fo->num, cidset = fo->cidset;
    // The face's own Type 0 font, its descendant and descriptor are there
    // for the fonts that name it (a field's appearance names the embedded
    // font); the groups have fonts and descriptors of their own.
    if (fo->named) write_type0(o, num, face, name, num + 3, num + 4, 0, glyphs);
    if (write_face_program(o, num + 2, face, keep) != 0) return -1;

    Buf cmap;
    buf_init(&cmap);
    int lost = cmap.data == nullptr;
    cmap_text(&cmap, &lost, glyphs);
    // A CMap that lost entries would silently break text extraction: the
    // output must not be written from it.
    if (lost) o->failed = 1;
    out_begin_obj(o, num + 3);
    unsigned char *z = nullptr;
    uint64_t zlen = 0;
    if (!lost && qv_deflate_chain(cmap.data, cmap.len, kDeflateWriteChain, &z, &zlen) == 0) {
        out_fmt(o, "<< /Filter /FlateDecode /Length %llu >>\nstream\n", (unsigned long long)zlen);
        out_bytes(o, z, zlen);
        free(z);
    } else {
        out_fmt(o, "<< /Length %llu >>\nstream\n", (unsigned long long)(lost ? 0 : cmap.len));
        if (!lost) out_bytes(o, cmap.data, cmap.len);
    }
    // The end-of-line before endstream is not part of the stream's data.
    out_str(o, "\nendstream\nendobj\n");
    free(cmap.data);

    if (fo->named) write_descriptor(o, num + 4, face, name, nullptr, num + 2, cidset);
    if (cidset > 0) write_face_cidset(o, cidset, keep);
    if (fo->w_obj > 0) {
        out_begin_obj(o, fo->w_obj);
        out_str(o, "[");
        if (any_glyph_used(glyphs)) write_width_runs(o, face, glyphs);
        out_str(o, "]\nendobj\n");
    }
    return 0;
}

void write_font_groups(Out *o, const FaceObjects *faces, const FontGroup *groups, int64_t ngroups,
                       const FaceGlyphs *glyphs) {
    for (int64_t i = 0; i < ngroups; i++) {
        const FontGroup &g = groups[i];
        const FaceObjects &fo = faces[g.face];
        unsigned char keep[8192];
        face_keep(&glyphs->of[g.face], keep);
        char name[96];
        face_subset_name(g.face, keep, name);
        write_type0(o, g.num, g.face, name, fo.num + 3, g.num + 2, fo.w_obj, nullptr);
        write_descriptor(o, g.num + 2, g.face, name, &g.m, fo.num + 2, fo.cidset);
    }
}
