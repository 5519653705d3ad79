// A kept simple font's dictionary, mended where it disagrees with its
// program.
#pragma once

#include "writer/collect/carry.h"

// For kept font f, the font dictionary the output writes in place of the
// input's where that is needed (kept_dict.cpp). 0, or -1 when memory runs
// out.
int kept_font_dict(CarryPlan *p, const FontInfo *f);

// The width a font dictionary gives a glyph (w, in 1/1000 em) becomes,
// against the program's advance a; NAN when it stays. Where the two
// disagree by more than one unit, the program's advance (what the glyph was
// drawn for). Where they disagree by one unit exactly and the advance is a
// Type 1 or bare CFF charstring's (charstrings), one a hundredth of a unit nearer
// a, the glyph then placed 1/100000 em from where it was: validators scale
// such an advance by the FontMatrix, 0.001, in floating point and find the
// difference a little over one (946 * 0.001 * 1000 is 946.0000000000001).
// The advances of TrueType and OpenType programs (hmtx) scale exactly (by
// 1000 / unitsPerEm, 1000 or a power of two).
double width_mend(double a, double w, int charstrings);

// The number that value v of an array is (read in buf), NAN when it is none.
double entry_number(const unsigned char *buf, const Value &v);
