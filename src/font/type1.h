// The built-in encoding of a Type 1 font program (the /FontFile stream).
#pragma once
#include <stdint.h>

#include "base/buf.h"
#include "font/glyphnames.h"

enum Type1Encoding {
    T1ENC_NONE = 0,  // no /Encoding that can be read
    T1ENC_STANDARD,  // /Encoding StandardEncoding def
    T1ENC_CUSTOM,    // /Encoding 256 array ... dup code /name put ... def
};

// Reads the /Encoding of the program's clear-text part: prog is the stream
// (its first /Length1 bytes suffice; the clear text ends at "eexec"), also in
// the segmented PFB form. Fills names[256] (names point into prog, or into
// the library's table for StandardEncoding; ".notdef" and unlisted codes are
// {nullptr, 0}) and returns a Type1Encoding.
int type1_builtin_encoding(const unsigned char *prog, uint64_t len, GlyphName names[256]);

// The names of the glyphs the program holds (its /CharStrings entries,
// .notdef aside), each appended to out as "/name"; returns their number,
// -1 when the encrypted part or the dictionary cannot be found. prog is the
// whole program (clear text and encrypted part, or a PFB file).
int type1_glyph_names(const unsigned char *prog, uint64_t len, Buf *out);

// PostScript's white space, which separates the tokens of a Type 1 program.
inline int t1_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0;
}

// The encrypted part after "eexec" (type1_glyphs.cpp), decrypted into memory
// the caller frees (malloc); *plain_len its length. Null when there is none.
unsigned char *type1_decrypt(const unsigned char *prog, uint64_t len, uint64_t *plain_len);
// The /CharStrings entries of a decrypted part, one at a time:
// type1_charstrings_begin finds the dictionary (0 when there is none), each
// type1_charstrings_next gives an entry's name and its charstring (still
// encrypted), 0 after the last.
struct Type1CharStrings {
    const unsigned char *s;
    uint64_t n, p;
};
int type1_charstrings_begin(const unsigned char *plain, uint64_t n, Type1CharStrings *w);
int type1_charstrings_next(Type1CharStrings *w, const unsigned char **name, uint32_t *name_len,
                           const unsigned char **charstring, uint64_t *len);
