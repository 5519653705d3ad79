// Carried content streams that show text in a redirected font, re-encoded
// for the embedded font.
#pragma once
#include <stdint.h>

#include "writer/collect/carry.h"

// Re-encodes every carried content stream whose resources name a redirected
// font, marking the glyphs it shows as used; the results are kept for
// carry_write. Runs after carry_plan and before the embedded font's objects
// are written, so that their widths and ToUnicode map cover these glyphs. A
// stream that shows such text but cannot be read or re-encoded fails the
// conversion: 0, or -1 with the message set.
int carry_rewrite_forms(CarryPlan *p);
