// Font analysis (is an object a font, which kind, which single-byte
// encoding), and how a code of a simple font is shown in the embedded font's
// glyphs.
#include "font/fontinfo.h"

#include <math.h>
#include <string.h>

#include "base/mem.h"
#include "data/faces_data.h"
#include "font/fontmap.h"
#include "font/showable.h"
#include "font/ttf.h"
#include "reader/value.h"

int fontreslist_push(FontResList *list, const char *name, int64_t obj) {
    if (!list || !name) return 0;
    size_t n = strnlen(name, 64);
    if (n < 1 || n > 63) return 0;
    if (!grow_for_one(list->items, list->count, list->cap, (int32_t)16)) return 0;
    FontRes *r = &list->items[list->count++];
    memcpy(r->name, name, n);
    r->name[n] = 0;
    r->obj = obj;
    return 1;
}

// Only the object's own top-level entries say that it is a font: a form
// XObject with inline resources, or a graphics state with a /Font entry,
// holds the name /Font deeper down or as a key and is no font.
static const char *const kFontSubtypes[] = {"Type0",    "Type1",        "MMType1",     "Type3",
                                            "TrueType", "CIDFontType0", "CIDFontType2"};

int analyse_font(const unsigned char *data, int64_t len, const ObjEntry *e, FontInfo *out) {
    memset(out, 0, sizeof *out);
    if (!e) return 0;
    out->obj = e->num;
    const unsigned char *buf;
    int64_t from, to;
    if (!entry_dict_range(data, len, e, &buf, &from, &to) || !buf || from < 0 || to <= from)
        return 0;
    enum { kType, kSubtype, kEncoding };
    static const char *const kKeys[] = {"Type", "Subtype", "Encoding"};
    Value v[3];
    uint32_t found = dict_get_keys(buf, from, to, kKeys, 3, v);
    int font = 0;
    if (found >> kType & 1) {
        font = value_is_name(buf, &v[kType], "Font");
    } else if (found >> kSubtype & 1) {
        for (const char *st : kFontSubtypes) font |= value_is_name(buf, &v[kSubtype], st);
    }
    if (!font) return 0;

    // The subtype decides the kind; an unknown or missing one is a simple font.
    out->kind = kFontSimple;
    if (found >> kSubtype & 1) {
        const Value *st = &v[kSubtype];
        if (value_is_name(buf, st, "Type0"))
            out->kind = kFontType0;
        else if (value_is_name(buf, st, "Type3"))
            out->kind = kFontType3;
        else if (value_is_name(buf, st, "CIDFontType0") || value_is_name(buf, st, "CIDFontType2"))
            out->kind = kFontCID;
    }
    if (out->kind != kFontSimple) return 1;

    // Only WinAnsi and MacRoman are told apart; an encoding dictionary's
    // base encoding and differences are not read.
    out->encoding = kEncWinAnsi;
    if ((found >> kEncoding & 1) && value_is_name(buf, &v[kEncoding], "MacRomanEncoding"))
        out->encoding = kEncMacRoman;
    return 1;
}

static_assert((int)kFaceCount == (int)FACE_COUNT, "a glyph record per replacement face");

int font_face(const FontInfo *f) {
    return f && f->map && f->map->face > 0 && f->map->face < FACE_COUNT ? f->map->face : 0;
}

static void record(FaceGlyphs *use, int face, const MapGlyph &g) {
    if (use) glyph_use_mark(&use->of[face], g.gid, g.uni);
}

struct Squares {
    MapGlyph sq[FACE_COUNT];
};

static Squares squares_made(void) {
    Squares t;
    for (int i = 0; i < FACE_COUNT; i++) t.sq[i] = {(uint16_t)face_square_gid(i), 0x25A1};
    return t;
}

// The white square standing in for what cannot be shown: a constant, as
// the faces are.
static const MapGlyph *square(int face) {
    static const Squares t = squares_made();
    return &t.sq[face];
}

// Without a map a code's character is its WinAnsi or MacRoman one; -1 when
// the encoding leaves the code undefined.
static int legacy_char(const FontInfo *f, int code) {
    return f && f->encoding == kEncMacRoman ? macroman_to_unicode(code) : winansi_to_unicode(code);
}

// The glyph and character of each code of the two encodings (gid 0:
// none), and the code's character where it is text: a constant of the
// process, as the embedded font is.
struct LegacyCodes {
    MapGlyph glyph[2][256];
    uint32_t text[2][256];
};

static LegacyCodes legacy_codes_made(void) {
    LegacyCodes t;
    for (int mac = 0; mac < 2; mac++) {
        for (int code = 0; code < 256; code++) {
            int u = mac ? macroman_to_unicode(code) : winansi_to_unicode(code);
            int gid = u >= 0 ? embedded_gid((uint32_t)u) : -1;
            t.glyph[mac][code] = {(uint16_t)(gid > 0 ? gid : 0), gid > 0 ? (uint32_t)u : 0};
            t.text[mac][code] = u >= 0x20 && !(u >= 0x7F && u < 0xA0) ? (uint32_t)u : 0;
        }
    }
    return t;
}

static const LegacyCodes &legacy_codes(void) {
    static const LegacyCodes t = legacy_codes_made();
    return t;
}

void code_show(const FontInfo *f, int code, CodeShow *out, FaceGlyphs *use) {
    const int face = font_face(f);
    out->has_w_in = 0;
    out->w_in = 0;
    out->dx = 0;
    out->text = nullptr;
    out->ntext = 0;
    const FontMap *m = f ? f->map : nullptr;
    const CidCode *cc = m && m->composite ? font_map_cid(m, (uint32_t)code) : nullptr;
    code &= 0xFF;
    if (cc || (m && !m->composite)) {
        const CodeMap &c = cc ? cc->m : m->code[code];
        out->has_w_in = c.has_w_in;
        out->w_in = c.w_in;
        if (c.ntext > 0) {
            out->text = m->texts + c.text;
            out->ntext = c.ntext;
        }
        if (c.n > 0) {
            out->glyphs = m->glyphs + c.first;
            out->n = c.n;
            out->w_out = c.w_out;
            out->dx = c.dx;
            for (int k = 0; k < c.n; k++) record(use, face, out->glyphs[k]);
            return;
        }
    } else if (!m) {
        int mac = f && f->encoding == kEncMacRoman;
        const LegacyCodes &t = legacy_codes();
        const MapGlyph &g = t.glyph[mac][code];
        if (g.gid > 0) {
            out->glyphs = &g;
            out->n = 1;
            out->w_out = embedded_width(g.gid);
            record(use, face, g);
            return;
        }
        if (t.text[mac][code]) {
            out->text = &t.text[mac][code];
            out->ntext = 1;
        }
    }
    out->glyphs = square(face);
    out->n = 1;
    out->w_out = face_width(face, out->glyphs->gid);
    if (out->has_w_in) out->dx = (int32_t)lround(((double)out->w_out - out->w_in) * 100);
    record(use, face, *out->glyphs);
}

int code_to_gid(const FontInfo *f, int code, FaceGlyphs *use) {
    if (code < 0 || code > 255) return -1;
    const FontMap *m = f ? f->map : nullptr;
    if (m ? m->code[code].n == 0 : legacy_char(f, code) < 0) return -1;
    CodeShow s;
    code_show(f, code, &s, use);
    return s.glyphs[0].gid;
}

const FontInfo *font_info_find(const FontInfo *infos, int32_t n, int64_t obj) {
    int32_t lo = 0, hi = n;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (infos[mid].obj < obj)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < n && infos[lo].obj == obj ? &infos[lo] : nullptr;
}
