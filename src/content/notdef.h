// Codes that show no glyph: taken out of the strings of kept fonts.
#pragma once
#include <stdint.h>

#include "font/fontinfo.h"

// The content with every code that shows no glyph of its kept font's
// program (font_repaired) taken out of its string, a TJ number in its
// place giving back its advance: a new malloc'd, NUL-terminated buffer
// (caller frees) and its length, or null when memory runs out.
// Whether a string of the content holds the two-byte code 0000 (where
// its string starts, every two bytes): such content may show CID 0 of a
// Type 0 font under /Identity-H.
int content_shows_zero_pair(const unsigned char *c, int64_t n);

unsigned char *content_drop_notdef(const unsigned char *content, int64_t len,
                                   const FontResList *fonts, const FontInfo *infos,
                                   int32_t ninfos, int64_t *out_len);
