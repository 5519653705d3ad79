// The names of the glyphs a Type 1 or CFF program holds.
#pragma once
#include <stdint.h>

#include "base/buf.h"

// The glyph names of the program (kind kProgType1, or kProgCff: a CFF
// program that is not CID-keyed, bare or in OpenType), .notdef aside, each
// appended to out as "/name" in the program's order; returns their number,
// 0 when they cannot be read. *renamed (where given): the number of glyphs
// of a damaged CFF charset named anew (cff_named_sids).
int program_glyph_names(int kind, const unsigned char *prog, uint64_t len, Buf *out,
                        int *renamed = nullptr);
