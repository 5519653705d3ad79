// Input fonts: what kind each is, how its codes map to the embedded font's
// glyphs, and which glyphs the output uses.
#pragma once
#include <stdint.h>

#include "reader/doc.h"

// A CIDFont (CIDFontType0 or CIDFontType2) is the descendant of a Type 0
// font, shown only through it: like the Type 0 font it is carried as it is.
enum { kFontSimple = 1, kFontType0 = 2, kFontType3 = 4, kFontCID = 5 };
enum { kEncWinAnsi = 1, kEncMacRoman = 2 };

struct FontMap;
struct MapGlyph;

struct FontInfo {
    int64_t obj;
    int32_t kind;
    // Without a map: kEncWinAnsi or kEncMacRoman, the codes' characters.
    int32_t encoding;
    // A simple font carried as it is (with its program): its text keeps its
    // codes. Otherwise a simple font is redirected to the embedded font. A
    // composite font with a map is kept when some content shows a code of
    // it that its face cannot show (it is then refused as not embedded).
    int32_t kept;
    // A simple font's codes, glyphs and advances (font_map_read), or those of
    // a composite font without its program (font_map_read_composite), owned by
    // whoever analysed the font; null: the codes read as `encoding` says and
    // the input's advances are not known.
    FontMap *map;
    // A kept font that shows a code whose glyph its program lacks: such
    // codes are taken out of the strings that show them. A Type 0 font
    // under /Identity-H whose CID 0 is its program's .notdef: code 0000 is
    // taken out, its advance cid0_w (1/1000 of text space) kept.
    int32_t repair;
    float cid0_w;
};

// One font resource of a page: /name -> input object number.
struct FontRes {
    char name[64];
    int64_t obj;
};

struct FontResList {
    FontRes *items;
    int32_t count;
    int32_t cap;
};

// Returns 0 when the list cannot grow (the entry is dropped).
int fontreslist_push(FontResList *list, const char *name, int64_t obj);

// The embedded font's glyphs that one conversion's output shows, each with
// the first character recorded for it (the ToUnicode map's): owned by the
// conversion, all zero at its start.
struct GlyphUse {
    unsigned char used[8192];  // bit g % 8 of byte g / 8: glyph g is shown
    uint32_t uni[65536];       // 0: no character recorded
};

static inline void glyph_use_mark(GlyphUse *u, uint32_t gid, uint32_t ch) {
    u->used[gid >> 3] = (unsigned char)(u->used[gid >> 3] | 1u << (gid & 7));
    if (ch != 0 && u->uni[gid] == 0) u->uni[gid] = ch;
}

static inline int glyph_use_has(const GlyphUse *u, uint32_t gid) {
    return (u->used[gid >> 3] >> (gid & 7)) & 1;
}

// The glyphs shown of each replacement face (data/faces_data.h: FACE_COUNT
// of them, the embedded font face 0): what one conversion's output shows,
// owned by the conversion.
enum { kFaceCount = 14 };
struct FaceGlyphs {
    GlyphUse of[kFaceCount];
};

int analyse_font(const unsigned char *data, int64_t len, const ObjEntry *e, FontInfo *out);

// The record of font object obj among n records in ascending obj order, or
// null.
const FontInfo *font_info_find(const FontInfo *infos, int32_t n, int64_t obj);

// Whether the text of f is re-encoded for the embedded font: a simple font
// that is not kept, a composite font with a map (one without its program
// that a face can show) that is not kept either.
static inline int font_redirected(const FontInfo *f) {
    return f && !f->kept && (f->kind == kFontSimple || (f->kind == kFontType0 && f->map));
}

// Whether strings of f lose codes that show no glyph.
static inline int font_repaired(const FontInfo *f) {
    return f && ((f->kind == kFontSimple && f->kept) || f->kind == kFontType0) && f->repair;
}

// How a code of a redirected font is shown: its glyphs in the embedded font
// (at least one, never glyph 0: a code that the embedded font cannot show,
// or that stands for no character, is shown by U+25A1 WHITE SQUARE), their
// advance in /W units, and the input font's advance for the code when it
// states one.
struct CodeShow {
    const MapGlyph *glyphs;  // valid as long as the font's map (or the process)
    int32_t n;
    int32_t w_out;
    int32_t has_w_in;
    float w_in;
    // w_out less w_in in hundredths of a glyph space unit, 0 when w_in is not
    // stated: the TJ number the code needs, spacing aside.
    int32_t dx;
    // The code's characters when the glyphs read back as other ones (the
    // white square, a decomposition that is no ligature); ntext 0 otherwise.
    const uint32_t *text;
    int32_t ntext;
};
// Fills *out and records the glyphs as used in *use (under the face the
// font is shown by), each with the character it stands for (nothing is
// recorded when use is null).
void code_show(const FontInfo *f, int code, CodeShow *out, FaceGlyphs *use);
// The first glyph of code_show, recorded as used; -1 (nothing recorded)
// for a code that the map cannot show, or, without a map, that the encoding
// leaves undefined.
int code_to_gid(const FontInfo *f, int code, FaceGlyphs *use);
// The face that shows a font's text: its map's, else the embedded font.
int font_face(const FontInfo *f);
