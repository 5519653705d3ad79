// The white square (U+25A1) that stands in for a code a face cannot show,
// drawn for the faces that lack one (the Symbol and Dingbats faces): a glyph
// added after the face's own glyphs in the subset the output embeds.
#pragma once
#include <stdint.h>

// The Type 2 charstring of the square that face_added_square (showable.h)
// gives the face, written to out; its length, 0 when the face takes none.
int face_square_charstring(int face, unsigned char out[64]);
