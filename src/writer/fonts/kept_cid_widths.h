// A carried CID font's widths, mended where they disagree with its program.
#pragma once

#include "writer/collect/carry.h"

// For composite font f, the CIDFont dictionary the output writes in place of
// the input's where its /W disagrees with the program's advances
// (kept_cid_widths.cpp). 0, or -1 when memory runs out.
int kept_cid_widths(CarryPlan *p, const FontInfo *f);

// Whether composite font f shows its program's .notdef for code 0000: its
// encoding is /Identity-H (code 0000 is CID 0) and CID 0 is glyph 0 (a
// CIDFontType2 under /Identity, or a CFF program), embedded, and its /W is
// empty or lists CID 0 (producers list the glyphs they show: pages whose
// fonts list others need not be read for it). *w: the advance /W (or /DW)
// gives CID 0, in 1/1000 of text space.
int kept_cid0_notdef(const Doc *doc, const FontInfo *f, float *w);
