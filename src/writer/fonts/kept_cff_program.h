// A kept font's bare CFF program, its advances set to the dictionary's
// where the two are one unit apart exactly, its damaged charset mended.
#pragma once

#include "writer/collect/carry.h"

// For a kept simple font with map m (a bare CFF program) and /Widths entries
// w (NAN where none): where a glyph's advance and the entries of every code
// that shows an advance like it are one unit apart exactly (which
// validators, scaling the charstring width by 0.001 in floating point, find
// a little over one), the program's charstrings take the entries' advance,
// and those codes are set in agree. A charset that gives glyphs SIDs naming
// no string takes the ones the font analysis named them by (w may then be
// null: no /Widths). The program is then written anew, compressed
// (kept_cff_program.cpp). 0, or -1 when memory runs out.
int kept_cff_program(CarryPlan *p, const FontMap *m, const double *w, unsigned char agree[32]);
