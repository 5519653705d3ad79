// A carried CID font's widths, mended where they disagree with its program.
#pragma once

#include "writer/collect/carry.h"

// For composite font f, the CIDFont dictionary the output writes in place of
// the input's where its /W disagrees with the program's advances
// (kept_cid_widths.cpp). 0, or -1 when memory runs out.
int kept_cid_widths(CarryPlan *p, const FontInfo *f);
