// The encoding of a simple font: for each code 0-255 the glyph name it
// selects, the characters it stands for and its advance. Built from values
// the caller has already read from the font dictionary and its font program;
// nothing here reads PDF syntax.
#pragma once
#include <stdint.h>

#include "font/glyphnames.h"

// Encodings known by name. The first four are the PDF names of /Encoding and
// /BaseEncoding; the others are built into fonts (Symbol, ZapfDingbats, the
// CFF expert encoding).
enum BaseEncoding {
    ENC_NONE = 0,
    ENC_STANDARD,
    ENC_WINANSI,
    ENC_MACROMAN,
    ENC_MACEXPERT,
    ENC_SYMBOL,
    ENC_ZAPFDINGBATS,
    ENC_CFF_EXPERT,
};

// StandardEncoding, WinAnsiEncoding, MacRomanEncoding, MacExpertEncoding (the
// name's text without "/"); ENC_NONE for any other name.
int base_encoding_by_name(const char *name, uint32_t len);
// The glyph name of a code in an encoding; {nullptr, 0} when it has none.
GlyphName base_encoding_glyph(int enc, int code);

enum FontKind { FONTKIND_TYPE1 = 1, FONTKIND_TRUETYPE = 2 };

// Where a code's glyph name or characters came from.
enum CodeSource {
    SRC_NONE = 0,
    SRC_TOUNICODE,    // the font's /ToUnicode CMap
    SRC_DIFFERENCES,  // /Differences of the /Encoding dictionary
    SRC_BASE,         // a named /Encoding or /BaseEncoding
    SRC_BUILTIN,      // the font program, or Symbol's or ZapfDingbats' own
    SRC_DEFAULT,      // none of these: StandardEncoding (Type 1), WinAnsi (TrueType)
};

// Where a code's advance came from.
enum WidthSource {
    WIDTH_NONE = 0,  // nothing gives one: width is /MissingWidth
    WIDTH_WIDTHS,    // /Widths
    WIDTH_MISSING,   // /MissingWidth, for a code outside /Widths or a glyph the metrics lack
    WIDTH_STD14,     // the metrics of the standard 14 font
};

struct EncodingDiff {
    int32_t code;
    GlyphName name;
};

// The pieces of a simple font, as read from its dictionaries and program.
struct EncodingInput {
    int32_t kind;  // FontKind
    // A named /Encoding, or the /BaseEncoding of an /Encoding dictionary
    // (base_encoding_by_name); ENC_NONE when there is none.
    int32_t base;
    // The /Differences of an /Encoding dictionary, in array order: later
    // entries for a code win, as when the array is read from left to right.
    const EncodingDiff *diffs;
    uint32_t ndiffs;
    // The embedded program's built-in encoding, 256 names, or null:
    // type1_builtin_encoding, cff_builtin_encoding, or for a symbolic
    // TrueType font ttf_builtin_encoding (a nonsymbolic one has none).
    const GlyphName *builtin;
    int32_t std14;     // std14_by_name of /BaseFont, -1 for none
    int32_t dingbats;  // font_name_is_dingbats of /BaseFont
    // /FirstChar and /Widths (null or nwidths 0: absent), /MissingWidth.
    int32_t first_char;
    const double *widths;
    uint32_t nwidths;
    double missing_width;
};

struct CodeInfo {
    GlyphName name;  // {nullptr, 0}: the code selects no named glyph
    uint32_t uni[GLYPH_UNI_MAX];
    uint8_t nuni;  // 0: the code has no Unicode value
    uint8_t name_src;
    uint8_t uni_src;
    uint8_t width_src;
    double width;  // advance in 1/1000 of text space
};

struct SimpleEncoding {
    CodeInfo code[256];
    int32_t dingbats;
};

// Glyph names come from /Differences over the named or base encoding, else
// over the program's built-in encoding, else over Symbol's or ZapfDingbats'
// own encoding (by /BaseFont), else over StandardEncoding for Type 1 fonts
// and WinAnsiEncoding for TrueType fonts. A code that keeps its
// WinAnsi or MacRoman name has the character winansi_to_unicode or
// macroman_to_unicode gives it; every other name becomes characters by the
// glyph list rules. Advances come from /Widths, else the standard 14
// metrics, else /MissingWidth.
void encoding_resolve(const EncodingInput *in, SimpleEncoding *out);

// A /ToUnicode CMap entry for a code, which overrides the characters that
// encoding_resolve found for it (call it after encoding_resolve). A sequence
// longer than GLYPH_UNI_MAX is not kept: the code then has no value and the
// result is 0.
int encoding_set_tounicode(SimpleEncoding *e, int code, const uint32_t *uni, int n);
