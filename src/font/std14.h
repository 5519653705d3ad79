// The standard 14 fonts, which a PDF may use without embedding them and
// without /Widths, and their widths (those of the metric-compatible URW fonts).
#pragma once
#include <stdint.h>

enum Std14Font {
    STD14_COURIER = 0,
    STD14_COURIER_BOLD,
    STD14_COURIER_OBLIQUE,
    STD14_COURIER_BOLDOBLIQUE,
    STD14_HELVETICA,
    STD14_HELVETICA_BOLD,
    STD14_HELVETICA_OBLIQUE,
    STD14_HELVETICA_BOLDOBLIQUE,
    STD14_TIMES_ROMAN,
    STD14_TIMES_BOLD,
    STD14_TIMES_ITALIC,
    STD14_TIMES_BOLDITALIC,
    STD14_SYMBOL,
    STD14_ZAPFDINGBATS,
    STD14_COUNT
};

// The standard font a /BaseFont names (a subset tag "ABCDEF+" is skipped),
// -1 for any other name.
int std14_by_name(const char *basefont, uint32_t len);
// Advance of the named glyph in 1/1000 em, -1 when the font lacks it.
int std14_width(int font, const char *glyph, uint32_t len);
// The /BaseFont names a ZapfDingbats font (ITC's, or URW's Dingbats or
// D050000L), whose glyph names a1 ... a191 have characters of their own.
int font_name_is_dingbats(const char *basefont, uint32_t len);
// The font's ascent, descent, cap height, italic angle (tenths of a degree)
// and bounding box (four values), in 1/1000 em; 0 for no such font.
int std14_metrics(int font, int16_t out[8]);
