// Glyph names and the characters they stand for, by the rules of the Adobe
// Glyph List: the list itself (extended by the names of TeX fonts), uniXXXX,
// uXXXX to uXXXXXX, ligatures joined by "_", and suffixes after "." dropped.
#pragma once
#include <stdint.h>

// A glyph name as bytes in memory that the caller keeps (a font program, the
// PDF file, or the library's name table); not NUL-terminated. p null: no name.
struct GlyphName {
    const char *p;
    uint32_t len;
};

// The longest Unicode sequence that one glyph name or one character code
// keeps (ligature names, ToUnicode entries).
#define GLYPH_UNI_MAX 8

// Id of a name in the library's table (byte order), -1 when it is not there.
int glyph_name_id(const char *name, uint32_t len);
// The name with that id; {nullptr, 0} for an id out of range (0xFFFF included).
GlyphName glyph_name_of_id(int id);
int glyph_name_is(GlyphName n, const char *s);

// The characters a glyph name stands for: writes up to cap code points and
// returns their number, 0 when the name has no Unicode value. dingbats: the
// font is a ZapfDingbats font, whose names (a1 ... a191) have a list of their
// own. A name any of whose parts is unknown has no value at all, since a
// partial one would drop a character without notice.
int glyph_name_to_unicode(const char *name, uint32_t len, int dingbats, uint32_t *out, int cap);
