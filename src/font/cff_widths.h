// Glyph advances read from font programs: CFF (bare or the 'CFF ' table of
// an OpenType font) by glyph id, Type 1 by glyph name.
#pragma once
#include <stdint.h>

#include "font/glyphnames.h"

// The advances of n glyphs of a CFF or OpenType CFF program, in font units:
// adv[i] for gids[i], NAN for a glyph the program lacks or whose charstring
// cannot be read. *units_per_em: the OpenType head's, else 1 / FontMatrix's
// first element (1000 by default). Returns the number of advances read, -1
// when the program is no CFF.
int cff_advances(const unsigned char *prog, uint64_t len, const uint32_t *gids, uint32_t n,
                 double *adv, uint32_t *units_per_em);

// Sets the advance of every glyph of a CFF or OpenType CFF program (in
// place, prog's bytes) whose advance is from[k] (font units) to to[k] (NAN:
// none): the
// width operand of its charstring becomes to[k] less nominalWidthX, written
// in the same number of bytes, and defaultWidthX of a font that is not
// CID-keyed, where its glyphs have that advance, likewise. done[k] is 0
// where a glyph of advance from[k] keeps it (a subroutine gives its width,
// the Private DICT states no defaultWidthX, or to[k] needs more bytes). Returns the number of glyphs changed (none in a program
// of other than 1000 units per em), -1 when the program is no CFF.
int cff_set_advances(unsigned char *prog, uint64_t len, const double *from, const double *to,
                     uint32_t n, unsigned char *done);

// The same for a Type 1 program (clear text and encrypted part, or PFB), by
// glyph name: the width of each glyph's hsbw or sbw (also where the glyph
// sets it in a subroutine it calls first). present, when given, gets 1 for
// each name that has a charstring, whether or not its width could be read.
// -1 when its encrypted part or CharStrings cannot be found.
int type1_advances(const unsigned char *prog, uint64_t len, const GlyphName *names, uint32_t n,
                   double *adv, uint32_t *units_per_em, unsigned char *present);
