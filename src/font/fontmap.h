// How the codes of one simple input font are shown in the embedded font:
// per code the glyphs that show its characters and the advance the input
// font gives it, read from the font dictionary, its encoding, its
// /ToUnicode CMap and its program.
#pragma once
#include <stdint.h>

#include "base/buf.h"
#include "font/code_advances.h"
#include "font/font_metrics.h"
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

// A code of a composite font, in the order of its values.
struct CidCode {
    uint32_t code;
    uint32_t recorded;  // its glyphs are recorded as used (see FontMap::recorded)
    CodeMap m;
};

struct FontMap {
    CodeMap code[256];  // a simple font's codes
    // A composite font's codes instead (two bytes each, as Identity-H has
    // them), those its /ToUnicode gives characters, in the same block as
    // the map; ncids 0 for a simple font.
    CidCode *cids;
    int32_t ncids;
    int32_t composite;
    // Some content shows a code of the composite font that is not among
    // its codes or that its face cannot show (by content_note_shown).
    int32_t cid_lacking;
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

// The map of the composite (Type 0) font whose dictionary is e when a face
// can show its text as far as the font itself tells (it embeds no program,
// its codes are Identity-H's and its /ToUnicode gives them characters):
// *out, freed by the caller with free(); else *out null. 0, or -1 when
// memory runs out.
int font_map_read_composite(const Doc *doc, const ObjEntry *e, Buf *scratch, FontMap **out);
// The composite font's code, or null when the font has none of that value.
CidCode *font_map_cid(const FontMap *m, uint32_t code);

// Whether the font is carried as it is: its program is embedded and can be
// read.
static inline int font_map_keeps(const FontMap *m) { return m && m->embedded && m->prog_ok; }

// Whether a code (shown_only: one that some content shows) shows no glyph
// of the font's program.
int font_map_shows_notdef(const FontMap *m, int shown_only);

// Fills the code cm of m from the n glyphs (gid, chars) of the face that
// show its characters uni[0..nuni), appending them to m->glyphs (and the
// code's own characters to m->texts where the glyphs read back otherwise);
// with has_w the input's advance for the code, w.
void fill_code(FontMap *m, CodeMap *cm, const uint32_t *uni, int nuni, const uint16_t *gid,
               const uint32_t *chars, int n, int has_w, double w);
