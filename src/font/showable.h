// The characters the embedded font can show, the glyphs that show them and
// their widths.
#pragma once
#include <stdint.h>

#include "font/cff.h"
#include "font/ttf.h"

// The most glyphs that show one character code of an input font (a ligature
// code whose characters decompose again stays within it).
#define SHOW_GLYPHS_MAX 8

// A replacement face (data/faces_data.h) opened, and its facts: a constant
// of the process, read the first time it is asked for. Without readable
// facts (ready 0) it shows no character, its units per em are 1000 and its
// family is EmbeddedSans. The embedded font is face 0, Liberation Sans; the
// other faces show the text of fonts the input does not embed, each by its
// own family and style. An OpenType CFF face is read through its sfnt
// tables (cmap, hmtx) like a TrueType one.
struct EmbeddedFont {
    TtfFont ttf;
    CffFont cff;  // an OpenType CFF face's 'CFF ' table; has_cff 0 for TrueType
    int32_t has_cff;
    // A CFF face's glyph names in name order, each with its glyph (the
    // Symbol and Dingbats faces have a few hundred glyphs).
    struct {
        GlyphName name;
        uint16_t gid;
    } by_name[512];
    int32_t nnames;
    int32_t ready;
    uint32_t units_per_em;
    char family[128];
};
const EmbeddedFont *embedded_font(void);
// Face number face, or the embedded font for a number that is none.
const EmbeddedFont *face_font(int face);

// The embedded_* readings below, of any face.
int face_gid(int face, uint32_t u);
int face_glyphs(int face, const uint32_t *uni, int n, uint16_t *gid, uint32_t *chars, int cap);
int face_square_gid(int face);
// The glyph id of the white square added to a face that lacks one (the
// face's glyph count; font/faces_square.h draws it), -1 for a face that has
// one of its own or cannot take one (only a CFF face with a charset of its
// own can). Its advance is kAddedSquareWidth in 1/1000 em (Liberation
// Sans's square's).
int face_added_square(int face);
enum { kAddedSquareWidth = 604 };
int32_t face_width(int face, uint32_t gid);
// The glyph of an OpenType CFF face by its glyph name, -1 when it has none.
int face_glyph_by_name(int face, const char *name, uint32_t len);

// The embedded font's glyph for the character u, or -1 when it has none.
// Control characters, surrogates and noncharacters have none: they are not
// text that a glyph shows.
int embedded_gid(uint32_t u);
// The glyphs that show the characters uni[0..n) in order: a character the
// font lacks is shown by the glyphs of its decomposition (a ligature by its
// letters, an OHM SIGN by Omega), recursively. Writes each glyph and the
// character it stands for, and returns their number; 0 when some character
// cannot be shown, when n is 0 or when more than cap glyphs would be needed.
int embedded_glyphs(const uint32_t *uni, int n, uint16_t *gid, uint32_t *chars, int cap);
// The glyph that stands in for a character the font cannot show, U+25A1
// WHITE SQUARE (never .notdef, which PDF/A forbids showing).
int embedded_square_gid(void);
// A glyph's width in the glyph space of 1000 units per em, as the embedded
// font's /W array states it (truncated); 500 when it cannot be read.
int32_t embedded_width(uint32_t gid);

// The letters a Latin ligature (U+FB00 to U+FB06) stands for, as readers
// extract them (f, i for ﬁ): written to out (at most 3) and counted; 0 for
// any other character.
int ligature_letters(uint32_t u, uint32_t out[3]);

// Whether ligature_letters may spell u out (only U+FB00-FB06 are such
// ligatures), a test cheaper than the call.
static inline int may_be_ligature(uint32_t u) { return u >= 0xFB00 && u <= 0xFB06; }

// Whether the characters a and b read alike once ligatures are taken for
// their letters.
int same_text(const uint32_t *a, int na, const uint32_t *b, int nb);
