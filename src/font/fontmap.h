// How the codes of one simple input font are shown in the embedded font:
// per code the glyphs that show its characters and the advance the input
// font gives it, read from the font dictionary, its encoding, its
// /ToUnicode CMap and its program.
#pragma once
#include <stdint.h>

#include "base/buf.h"
#include "font/code_advances.h"
#include "font/showable.h"
#include "reader/doc.h"

struct MapGlyph {
    uint16_t gid;
    uint32_t uni;  // the character the glyph stands for (for the ToUnicode map)
};

struct CodeMap {
    uint16_t first;    // its glyphs: FontMap::glyphs[first .. first + n)
    uint8_t n;         // 0: the embedded font cannot show the code (or it has no character)
    uint8_t has_w_in;  // the input font states an advance for the code
    float w_in;        // that advance, in 1/1000 of text space
    int32_t w_out;     // the advances of the n glyphs, in the embedded font's /W units
    int32_t dx;        // w_out less w_in in hundredths (0 when w_in is not stated)
    // The code's characters, FontMap::texts[text .. text + ntext), when the
    // glyphs read back as other ones (a decomposition that is no ligature,
    // the white square); ntext 0 when they read back as the code's own.
    uint16_t text;
    uint8_t ntext;
    uint8_t flags;  // kCodeSpace, kCodeGlyph32
};

// CodeMap::flags: the code shows one glyph that stands for a space; one of
// its glyphs is the embedded font's glyph 32.
enum { kCodeSpace = 1, kCodeGlyph32 = 2 };

// The metrics a font descriptor states (in 1/1000 em), which readers use
// for the extent of the text in the font.
struct FontMetrics {
    int32_t has;  // 0: the font states none
    int32_t flags;
    double ascent, descent, cap_height, italic_angle, stem_v;
    double bbox[4];
};

struct FontMap {
    CodeMap code[256];
    MapGlyph *glyphs;  // in the same block as the map
    int32_t nglyphs;
    uint32_t *texts;  // the same
    int32_t ntexts;
    int32_t embedded;  // the descriptor names a font program
    // That program: its stream object, its kind (kProgType1 /FontFile,
    // kProgTrueType /FontFile2, kProgCff /FontFile3) and whether it can be
    // read as that kind (a font kept as it is needs it readable).
    int64_t prog_obj;
    int32_t prog_kind;
    int32_t prog_ok;
    int32_t symbolic;  // the descriptor's /Flags say so
    // The advances are the charstring widths of a Type 1 or bare CFF
    // program (not OpenType), which readers scale by the FontMatrix.
    int32_t charstring_widths;
    // The CFF program's charset gives glyphs SIDs that name no string: the
    // names read for them (cff_named_sids) are written into the kept program.
    int32_t charset_renamed;
    // A TrueType program's cmap: its number of subtables, and whether one
    // is (3,0).
    int32_t cmap_count, cmap_30;
    // Of a program that can be read: each code's advance in it (in 1/1000
    // of text space, NAN where it cannot be read), and the codes that show
    // no glyph of it (.notdef), by program_code_advances.
    float w_prog[256];
    unsigned char notdef[32];
    // A Type 1 or CFF program's glyph names, "/a/b..." (.notdef aside), in
    // the same block as the map; nnames 0 when they cannot be read.
    const char *names;
    int32_t nnames;
    // The face (data/faces_data.h) whose glyph ids the map holds: the
    // embedded font (0) unless the font has no program of its own.
    int32_t face;
    FontMetrics metrics;
    // Bitmaps of 256 codes (bit c % 8 of byte c / 8): the codes the font
    // defines (within /FirstChar../LastChar with a non-zero width, or,
    // without /Widths, with a glyph name or a character; of an embedded
    // Type 1 or CFF program, only those its encoding or /Differences
    // give a glyph), and those some content shows in the font (filled by
    // the scan that decides whether a kept font's strings lose codes).
    unsigned char defined[32];
    unsigned char shown[32];
    // The codes whose glyphs the rewriting has already recorded as used
    // (in the conversion's GlyphUse): each code's once per conversion.
    unsigned char recorded[32];
};

static inline int code_bit(const unsigned char *bits, int c) { return bits[c >> 3] >> (c & 7) & 1; }
static inline void code_set(unsigned char *bits, int c) {
    bits[c >> 3] = (unsigned char)(bits[c >> 3] | 1u << (c & 7));
}

// The map of the simple font whose dictionary is e, or null when memory runs
// out. scratch is working space for decoding streams (its contents are
// replaced). The caller frees the result with free().
FontMap *font_map_read(const Doc *doc, const ObjEntry *e, Buf *scratch);

// Whether the font is carried as it is: its program is embedded and can be
// read.
static inline int font_map_keeps(const FontMap *m) { return m && m->embedded && m->prog_ok; }

// Whether a code (shown_only: one that some content shows) shows no glyph
// of the font's program.
int font_map_shows_notdef(const FontMap *m, int shown_only);
