// Read-only TrueType reader over an sfnt file in memory, and the embedded font's facts.
#pragma once
#include <stdint.h>

#include "font/glyphnames.h"

struct TtfInfo {
    uint32_t units_per_em;
    uint32_t num_glyphs;
    char family[128];
    int32_t ok;
};

extern int32_t g_ttf_upm;
extern char g_ttf_family[128];
extern int32_t g_ttf_ready;

int find_table(const unsigned char *font, uint64_t font_len, const char *tag, uint32_t *off,
               uint32_t *len);
int ttf_info(const unsigned char *font, uint64_t font_len, TtfInfo *info);
int ttf_table(const unsigned char *font, uint64_t font_len, const char *tag, unsigned char **out,
              uint64_t *out_len);
int ttf_unicode_to_gid(const unsigned char *font, uint64_t font_len, uint32_t cp);
int ttf_advance(const unsigned char *font, uint64_t font_len, uint16_t gid);
int winansi_to_unicode(int code);
int macroman_to_unicode(int code);
void ttf_global_init(void);

// The glyph of a code in the first cmap subtable of that platform and
// encoding (formats 0, 4, 6 and 12), -1 when it has none.
int ttf_cmap_gid(const unsigned char *font, uint64_t font_len, uint32_t platform, uint32_t encoding,
                 uint32_t code);
// Whether the font has a cmap subtable of that platform and encoding.
int ttf_has_cmap(const unsigned char *font, uint64_t font_len, uint32_t platform,
                 uint32_t encoding);

// Symbolic TrueType fonts (ttf_symbolic.cpp). The glyph of a single-byte
// code: through the (3,0) subtable, whose codes sit in one of the ranges
// 0x0000, 0xF000, 0xF100 or 0xF200 + code, else through the (1,0) subtable;
// -1 when neither gives one.
int ttf_symbolic_code_to_gid(const unsigned char *font, uint64_t font_len, int code);
// The built-in encoding of a symbolic TrueType font: gids[code] by
// ttf_symbolic_code_to_gid (0: none) and names[code] by the 'post' table
// ({nullptr, 0} when it has no name). Returns the number of codes with a glyph.
int ttf_builtin_encoding(const unsigned char *font, uint64_t font_len, GlyphName names[256],
                         uint16_t gids[256]);

// Glyph names of the 'post' table, formats 1 and 2 (ttf_post.cpp); format 3
// has none. The name points into the font or into the library's table; 0 when
// the glyph has no name.
int ttf_post_glyph_name(const unsigned char *font, uint64_t font_len, uint32_t gid,
                        GlyphName *name);
// The first glyph with that 'post' name, -1 when none.
int ttf_post_gid_by_name(const unsigned char *font, uint64_t font_len, const char *name,
                         uint32_t len);

// The glyphs that have an outline, a non-empty 'glyf' entry by 'loca'
// (ttf_outlines.cpp), as a bitmap (bit g % 8 of byte g / 8, all 65,536 bits
// written). Returns their number, -1 when the font has no readable loca/glyf.
int ttf_outline_glyphs(const unsigned char *font, uint64_t font_len, unsigned char bits[8192]);
