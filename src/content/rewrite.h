// Content stream rewriting for the embedded font: the three entry points
// that the writer calls.
#pragma once
#include <stdint.h>

#include "font/fontinfo.h"

// Text shown in redirected fonts (simple ones, and composite ones without
// their program) re-encoded for the embedded font,
// each code keeping the advance its font gives it, and the codes that show
// no glyph of a kept font's program taken out (content_drop_notdef);
// everything else unchanged: a new malloc'd, NUL-terminated buffer (caller frees) and
// its length, or null when memory runs out (*out_len untouched). infos are
// in the order of their object numbers; the glyphs shown are recorded in
// *glyphs.
unsigned char *rewrite_content(const unsigned char *content, int64_t len, const FontResList *fonts,
                               const FontInfo *infos, int32_t ninfos, FaceGlyphs *glyphs,
                               int64_t *out_len);

// Whether a content with these font resources shows text in any redirected
// font (font_redirected) or repaired one (font_repaired); when not,
// rewrite_content copies it as it is.
int content_needs_rewrite(const FontResList *fonts, const FontInfo *infos, int32_t ninfos);

// The same pass without output: every code that the content shows in a
// simple font with a map is noted in that map's `shown` codes (the font
// state follows Tf, q and Q as in rewrite_content).
void content_note_shown(const unsigned char *content, int64_t len, const FontResList *fonts,
                        const FontInfo *infos, int32_t ninfos);
