// Subsets of font programs that keep glyph ids: the glyphs not kept lose
// their outlines, every other byte a PDF embedding reads stays. keep is a
// bitmap over glyph ids (bit g % 8 of byte g / 8, 65,536 bits); glyph 0
// (.notdef) is always kept.
#pragma once
#include <stdint.h>

#include "base/buf.h"

// One table of an sfnt file to write.
struct SfntTable {
    char tag[4];
    const unsigned char *data;
    uint32_t len;
};

// Appends an sfnt file (sfnt_write.cpp): the table directory in tag order,
// each table 4-byte aligned and zero-padded with its checksum, and head's
// checkSumAdjustment. The tables are sorted in place. 1 on success.
int sfnt_write(uint32_t version, SfntTable *tables, uint32_t n, Buf *out);

// A symbolic TrueType program whose cmap has more than one subtable (for
// PDF/A part 2, level 2: and none of them (3,0)), with the one a reader
// takes for it alone (ttf_cmap_one.cpp): (3,0), else (1,0). Appends the
// program and returns 1; 0 (nothing appended) when it needs no change, has
// neither subtable, or cannot be read.
int ttf_one_cmap(const unsigned char *font, uint64_t len, int level, Buf *out);

// A TrueType subset (ttf_subset.cpp): the glyphs of keep and the components
// of kept composite glyphs keep their 'glyf' entries, the others become
// empty; 'loca' keeps its format. Of the tables, those a PDF embedding uses
// are kept (head hhea hmtx maxp loca glyf cmap post cvt fpgm prep name OS/2).
// Returns the number of glyphs kept, -1 when the font cannot be read (or
// memory runs out).
int ttf_subset(const unsigned char *font, uint64_t len, const unsigned char keep[8192], Buf *out);
// The same for a CIDFontType2 font whose CIDs are glyph ids: readers reach
// its glyphs by number, never through 'cmap' or glyph names, so 'cmap' and
// 'name' go and 'post' keeps its header only (version 3). Its glyphs lose
// their hinting instructions and 'cvt ', 'fpgm' and 'prep' go: these are
// the replacement faces, drawn from their outlines alone (the instructions
// made up half of a subset).
int ttf_subset_cid(const unsigned char *font, uint64_t len, const unsigned char keep[8192],
                   Buf *out);

// A CFF subset (cff_subset.cpp) of a bare CFF program or of an OpenType CFF
// font (whose 'CFF ' table is subset and whose other tables are kept as for
// TrueType): the CharStrings of glyphs not kept become endchar, the INDEXes
// and the offsets that point past them are rebuilt, charset, encoding,
// Private DICTs, Subrs and FDSelect are kept. Returns the number of glyphs
// kept, -1 when the program cannot be read. Both subsets append to out, nothing
// when the program cannot be read.
int cff_subset(const unsigned char *prog, uint64_t len, const unsigned char keep[8192], Buf *out);

// The same subset of a bare CFF program (name-keyed, with a charset of its
// own) with one glyph more, whose id is the program's glyph count: its
// charstring extra, named by the standard string extra_sid. -1 when the
// program cannot take it.
int cff_subset_plus(const unsigned char *prog, uint64_t len, const unsigned char keep[8192],
                    const unsigned char *extra, uint64_t extra_len, uint32_t extra_sid, Buf *out);

// The subset tag of a glyph set (subset_tag.cpp): six capital letters and
// "+", written to tag[0..6] and NUL-terminated, derived from the glyph set
// and the font's name only (a hash of both), so that the same subset of the
// same font is always named alike.
void subset_tag(const unsigned char keep[8192], const char *font_name, uint32_t name_len,
                char tag[8]);
