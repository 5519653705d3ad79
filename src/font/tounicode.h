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

// A composite font's mappings, in the order read: a source code of value
// 0..0xFFFF and its characters (n 0 for a destination too long to keep).
struct ToUnicodeMapping {
    uint32_t code;
    uint32_t order;
    uint32_t u[GLYPH_UNI_MAX];
    int32_t n;
};
struct ToUnicodeList {
    ToUnicodeMapping *items;  // malloc'd; the caller frees it
    int64_t count, cap;
    int oom;   // some mapping was lost for want of memory
    int full;  // or because the list holds as many as it may
};
// Appends the mappings of the CMap text to *out; returns their number.
int tounicode_list(const unsigned char *cmap, int64_t len, ToUnicodeList *out);
