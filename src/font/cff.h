// A read-only CFF reader (the /FontFile3 programs /Type1C and /CIDFontType0C,
// and the 'CFF ' table of an OpenType program): glyph names through the
// charset, the built-in encoding, and the CIDs of a CID-keyed font.
#pragma once
#include <stdint.h>

#include "font/glyphnames.h"

// The first font of a CFF program, parsed once; every lookup below reads the
// program bytes it points into, which the caller keeps.
struct CffFont {
    const unsigned char *data;  // the CFF data (inside an OpenType wrapper, the table)
    uint64_t len;
    uint32_t num_glyphs;  // entries of the CharStrings INDEX
    uint64_t charset;     // 0, 1, 2: the predefined charsets; otherwise an offset
    uint64_t encoding;    // 0, 1: the predefined encodings; otherwise an offset
    uint64_t strings;     // offset of the String INDEX
    int32_t cid_keyed;    // the Top DICT has ROS: the charset holds CIDs
};

// Reads the header, Name, Top DICT and String INDEXes and the CharStrings
// count; 1 on success, 0 when the data is no CFF (or OpenType CFF) program.
int cff_open(const unsigned char *prog, uint64_t len, CffFont *f);
// The SID (a CID in a CID-keyed font) of a glyph by the charset; glyph 0 is
// .notdef (0); -1 for a glyph out of range or a charset that cannot be read.
int cff_glyph_sid(const CffFont *f, uint32_t gid);
// The SIDs of all glyphs by one walk of the charset: sids[g] for g below
// num_glyphs, as cff_glyph_sid gives them. 0 when the charset cannot be
// read.
int cff_glyph_sids(const CffFont *f, int32_t *sids);
// The same, where a damaged charset gives a glyph a SID that names no
// string (a String INDEX shorter than it): such a glyph takes the first of
// the standard strings 379 to 390 ("001.000" .. "Semibold", which no
// encoding names, so that no code comes to show it) that no glyph has.
// Returns 0 when the charset cannot be read, or needs that and is not of
// format 0 or no such string is left, else 1 + the number of SIDs given anew.
int cff_named_sids(const CffFont *f, int32_t *sids);
// Writes those SIDs into a charset of format 0 (in place, prog's bytes):
// the number given anew, 0 for none (or another format), -1 when memory runs
// out.
int cff_mend_charset(unsigned char *prog, uint64_t len);
// The name of a SID: a standard string, or one of the font's String INDEX.
GlyphName cff_sid_name(const CffFont *f, int sid);
// The glyph that has this name, -1 when none (always -1 in a CID-keyed font).
int cff_glyph_by_name(const CffFont *f, const char *name, uint32_t len);
// The built-in encoding: names[code] and gids[code] (0 and {nullptr, 0} for
// a code that selects no glyph). Returns the number of codes with a glyph, or
// -1 for a CID-keyed font (which has no encoding) or an encoding that cannot
// be read.
int cff_builtin_encoding(const CffFont *f, GlyphName names[256], uint16_t gids[256]);
// The CIDs of a CID-keyed font's charset as a bitmap (bit c % 8 of byte c / 8,
// all 65,536 bits written); returns the number of CIDs, -1 when the font is
// not CID-keyed or its charset cannot be read.
int cff_cid_set(const CffFont *f, unsigned char bits[8192]);

// An INDEX: a count (card16), an offset size (1-4), count + 1 offsets
// counted from 1, and the data.
struct CffIndex {
    uint32_t count, off_size;
    uint64_t offsets;  // position of the offset array
    uint64_t base;     // data position less 1
    uint64_t end;      // first byte after the INDEX
};
// The INDEX at offset at of d; 0 when it does not fit in len bytes.
int cff_index_at(const unsigned char *d, uint64_t len, uint64_t at, CffIndex *x);
// Item i of an INDEX as [*b, *e) of d; 0 when out of range or misplaced.
int cff_index_item(const unsigned char *d, const CffIndex *x, uint32_t i, uint64_t *b,
                   uint64_t *e);

// One entry of a DICT (cff_dict.cpp): an operator (two-byte ones as 1200 +
// the second byte), its operands, reals included (at most the last 48), and
// its bytes [from, to) of the DICT, operands and operator.
struct CffDictEntry {
    int op;
    int n;
    double operands[48];
    uint64_t from, to;
};
// Reads the entry at *pos of the DICT d[0, len) into *e and moves *pos past
// it: 1 for an entry, 0 at the end, -1 when the data ends inside an operand.
int cff_dict_next(const unsigned char *d, uint64_t len, uint64_t *pos, CffDictEntry *e);

// The offsets of a Top DICT or a Font DICT (cff_dict.cpp), -1 for those it
// lacks: charset (15), Encoding (16), CharStrings (17), Private (18, its size
// and offset), FDArray (12 36), FDSelect (12 37); whether it has ROS (12 30),
// and FontMatrix's first element (12 7; 0 when absent). 0 when the DICT
// cannot be read.
struct CffTop {
    int64_t charset, encoding, charstrings, fdarray, fdselect;
    int64_t priv_size, priv_off;
    int32_t cid;
    double matrix0;
};
int cff_read_top(const unsigned char *d, uint64_t len, CffTop *t);
