// Read-only TrueType reader over an sfnt file in memory.
#pragma once
#include <stdint.h>

#include "font/glyphnames.h"

// The tables the library reads, each found once when a font is opened.
enum {
    kTtfHead,
    kTtfHhea,
    kTtfMaxp,
    kTtfHmtx,
    kTtfCmap,
    kTtfLoca,
    kTtfGlyf,
    kTtfName,
    kTtfPost,
    kTtfCff,
    kTtfTables
};

// An sfnt file opened: its bytes (not owned), where each table of the
// directory lies, the header facts and the cmap subtable that maps Unicode.
// Made by ttf_open; every reading below takes it and finds nothing again.
struct TtfFont {
    const unsigned char *data;
    uint64_t len;
    uint32_t off[kTtfTables], size[kTtfTables];
    unsigned char has[kTtfTables];  // 0: no such table, or one outside the file
    uint32_t num_glyphs;            // maxp; 0 when unreadable
    uint32_t num_hmetrics;          // hhea's numberOfHMetrics; 0 when unreadable
    // The preferred Unicode subtable: its offset in 'cmap' and its format,
    // 0 when the font has none.
    uint64_t uni_at;
    uint32_t uni_format;
};

// Walks the table directory of font (font_len bytes, which must outlive f)
// into *f. Returns 0 when there is no readable directory: *f then has no
// table and every reading of it fails.
int ttf_open(const unsigned char *font, uint64_t font_len, TtfFont *f);
// Any table of an sfnt file's directory by its tag, for the few readers that
// copy tables the record does not hold (subsets write every table a PDF
// embedding keeps): its offset and length, 0 when there is none or it lies
// outside the file.
int ttf_find_table(const unsigned char *font, uint64_t font_len, const char *tag, uint32_t *off,
                   uint32_t *len);
// Table t of the font (kTtf...) and its length, null when it has none.
static inline const unsigned char *ttf_table(const TtfFont *f, int t, uint32_t *len) {
    if (!f->has[t]) return nullptr;
    *len = f->size[t];
    return f->data + f->off[t];
}

struct TtfInfo {
    uint32_t units_per_em;
    uint32_t num_glyphs;
    char family[128];
    int32_t ok;
};

// The facts of a font with an sfnt version tag and readable head and maxp;
// 0 (and *info zeroed) otherwise.
int ttf_info(const TtfFont *f, TtfInfo *info);
int ttf_unicode_to_gid(const TtfFont *f, uint32_t cp);
// A glyph's advance width in font units. 'hmtx' states advances for the
// first numberOfHMetrics glyphs only; every later glyph takes the last of
// them. -1 when the glyph or the metrics cannot be read.
int ttf_advance(const TtfFont *f, uint32_t gid);
int winansi_to_unicode(int code);
int macroman_to_unicode(int code);

// The glyph of a code in the first cmap subtable of that platform and
// encoding (formats 0, 4, 6 and 12), -1 when it has none.
int ttf_cmap_gid(const TtfFont *f, uint32_t platform, uint32_t encoding, uint32_t code);
// Whether the font has a cmap subtable of that platform and encoding.
int ttf_has_cmap(const TtfFont *f, uint32_t platform, uint32_t encoding);

// Symbolic TrueType fonts (ttf_symbolic.cpp). The glyph of a single-byte
// code: through the (3,0) subtable, whose codes sit in one of the ranges
// 0x0000, 0xF000, 0xF100 or 0xF200 + code, else through the (1,0) subtable;
// -1 when neither gives one.
int ttf_symbolic_code_to_gid(const TtfFont *f, int code);
// The built-in encoding of a symbolic TrueType font: gids[code] by
// ttf_symbolic_code_to_gid (0: none) and names[code] by the 'post' table
// ({nullptr, 0} when it has no name). Returns the number of codes with a glyph.
int ttf_builtin_encoding(const TtfFont *f, GlyphName names[256], uint16_t gids[256]);

// Glyph names of the 'post' table, formats 1 and 2 (ttf_post.cpp); format 3
// has none. The name points into the font or into the library's table; 0 when
// the glyph has no name.
int ttf_post_glyph_name(const TtfFont *f, uint32_t gid, GlyphName *name);
// The first glyph with that 'post' name, -1 when none.
int ttf_post_gid_by_name(const TtfFont *f, const char *name, uint32_t len);

// The glyphs that have an outline, a non-empty 'glyf' entry by 'loca'
// (ttf_outlines.cpp), as a bitmap (bit g % 8 of byte g / 8, all 65,536 bits
// written). Returns their number, -1 when the font has no readable loca/glyf.
int ttf_outline_glyphs(const TtfFont *f, unsigned char bits[8192]);
// The glyphs the program holds, those without an outline (a space) among
// them: every glyph whose 'loca' entry lies within 'glyf'. The same bitmap
// and result.
int ttf_held_glyphs(const TtfFont *f, unsigned char bits[8192]);
