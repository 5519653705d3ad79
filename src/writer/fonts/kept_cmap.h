// A carried composite font's embedded CMap, named where it is Identity-H.
#pragma once

#include "writer/collect/carry.h"

// For composite font f whose /Encoding is an embedded CMap that maps every
// two-byte code to the CID of its own value (horizontally): the font
// dictionary the output writes with /Encoding /Identity-H in its place
// (kept_cmap.cpp). 0, or -1 when memory runs out.
int kept_cid_cmap(CarryPlan *p, const FontInfo *f);
