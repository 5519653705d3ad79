// A font's /ToUnicode CMap: the characters each code stands for.
#pragma once
#include <stdint.h>

#include "font/encodings.h"

// Reads the bfchar and bfrange mappings of the CMap text (PostScript-like
// syntax, lexed as PDF) into e through encoding_set_tounicode: a source code
// of one or more bytes whose value is below 256 is a code of the font; a
// destination is UTF-16BE (surrogate pairs joined; several characters make
// a sequence), a bfrange's array gives one destination per code, and a
// glyph name stands for its characters. A later mapping of a code replaces
// an earlier one. Returns the number of mappings kept.
int tounicode_apply(const unsigned char *cmap, int64_t len, SimpleEncoding *e);

// The same mappings, each source code of value 0..max_code given to put
// (n: the number of characters, GLYPH_UNI_MAX + 1 for a destination too long
// to keep; put returns 1 when it keeps the mapping). Returns the number kept.
typedef int (*ToUnicodeSink)(void *ctx, int64_t code, const uint32_t *u, int n);
int tounicode_read(const unsigned char *cmap, int64_t len, int64_t max_code, ToUnicodeSink put,
                   void *ctx);
